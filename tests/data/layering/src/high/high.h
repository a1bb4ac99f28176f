#pragma once

#include "host/impl.h"
#include "low/low.h"
