#pragma once

#include "document/state.h"

#include <QSet>
#include <QString>

#include <vector>

namespace pinora {

class UndoHistory;

// Every asset id something can still bring back: the cards of the document, of every undo
// and redo step (and an open gesture's start), and of the clipboard. Steps share most of
// their card lists, so each shared piece is read once.
QSet<QString> referencedAssetIds(const State& state, const std::vector<Snapshot>& snapshots);
QSet<QString> referencedAssetIds(const State& state, const UndoHistory& history);

} // namespace pinora
