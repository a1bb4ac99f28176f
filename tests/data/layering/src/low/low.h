#pragma once

#include "high/high.h"
#include "host/api.h"
#include "low/other.h"
