#pragma once

#include "document/state.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QByteArray>
#include <QStringList>

#include <span>
#include <string_view>

// The JSON form of the saved part of the board state: {boards, nodesByBoard, rootBoardId,
// currentBoardId, viewportByBoard, recentBoardIds}. Cards are written stripped, absent optional
// fields are left out, whole numbers carry no fraction, and members this version does not know
// are written back as they were read.
namespace pinora {

inline constexpr int kBoardDocumentVersion = 6;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The saved fields of the state as one compact object.
QByteArray savedStateJson(const State& s);
// {"state": ..., "version": 6} as compact UTF-8 text.
QByteArray boardDocumentJson(const State& s);

// What reading a stored state found wrong; each entry is one short sentence.
struct ReadReport {
    QStringList problems;
};

// Lays the saved fields found in the stored state object over the initial state, one field at
// a time. A field of the wrong type keeps its initial value; a record that cannot be read is
// left out and a field of a record with the wrong type takes its default, each noted in the
// report. Cards of unknown kinds and unknown members are kept for writing back.
State readSavedState(const rapidjson::Value& stored, const State& initial, ReadReport& report);

// Members of a stored object other than the known ones, as JSON text.
ForeignPtr foreignMembersOf(const rapidjson::Value& object, std::initializer_list<std::string_view> known);
ForeignPtr foreignMembersOf(const rapidjson::Value& object, std::span<const std::string_view> known);
// Writes the members kept by foreignMembersOf into an open object.
void writeForeignMembers(JsonWriter& w, const ForeignMembers* members);

} // namespace pinora
