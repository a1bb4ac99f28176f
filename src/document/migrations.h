#pragma once

#include <rapidjson/document.h>

#include <QString>

#include <expected>
#include <functional>

namespace pinora {

// Turns plain text into note HTML. The document core does not know the rich-text schema, so
// whoever loads documents passes the rich-text layer's conversion in.
using PlainTextToNoteHtml = std::function<QString(const QString&)>;

// Brings a stored state written at the given version up to the current one, in place:
//   below 2: notes get fontSize 15 and background null where they have none;
//   below 3: boards opened by board cards get a colour, picked per list in card order;
//   below 4: a note's plain `text` becomes `html`;
//   below 5: a title's plain `text` becomes `html`, and it gets `color` null where it has none;
//   below 6: `recentBoardIds` becomes an empty list unless it is one.
// A version above the current one passes unchanged. Fails only when the state is not an object
// or a conversion is needed and none was given.
std::expected<void, QString> migrateBoardState(rapidjson::Value& state,
                                               rapidjson::Document::AllocatorType& alloc, double version,
                                               const PlainTextToNoteHtml& plainTextToNoteHtml);

} // namespace pinora
