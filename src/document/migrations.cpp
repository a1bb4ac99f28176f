#include "document/migrations.h"

#include "document/palette.h"

#include "support/json.h"

#include <vector>

namespace pinora {

namespace {

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

bool isType(const Value& card, const char* type)
{
    if (!card.IsObject())
        return false;
    const auto it = card.FindMember("type");
    return it != card.MemberEnd() && it->value.IsString() && std::strcmp(it->value.GetString(), type) == 0;
}

// Calls f(list) for every card list of nodesByBoard.
template <typename F> void forEachList(Value& state, F&& f)
{
    const auto lists = state.FindMember("nodesByBoard");
    if (lists == state.MemberEnd() || !lists->value.IsObject())
        return;
    for (auto& m : lists->value.GetObject())
        if (m.value.IsArray())
            f(m.value);
}

// Calls f(data) for every card of the type; a card without data gets an empty object first.
template <typename F> void forEachData(Value& state, Allocator& alloc, const char* type, F&& f)
{
    forEachList(state, [&](Value& list) {
        for (auto& card : list.GetArray()) {
            if (!isType(card, type))
                continue;
            auto data = card.FindMember("data");
            if (data == card.MemberEnd()) {
                card.AddMember("data", Value(rapidjson::kObjectType), alloc);
                data = card.FindMember("data");
            }
            if (data->value.IsObject())
                f(data->value);
        }
    });
}

void setMember(Value& object, const char* name, Value value, Allocator& alloc)
{
    const auto it = object.FindMember(name);
    if (it != object.MemberEnd())
        it->value = std::move(value);
    else
        object.AddMember(Value(name, alloc), std::move(value), alloc);
}

Value stringValue(const QString& text, Allocator& alloc)
{
    const QByteArray utf8 = text.toUtf8();
    return Value(utf8.constData(), rapidjson::SizeType(utf8.size()), alloc);
}

void fillNoteStyle(Value& state, Allocator& alloc)
{
    forEachData(state, alloc, "text", [&](Value& data) {
        if (!data.HasMember("fontSize"))
            data.AddMember("fontSize", 15, alloc);
        if (!data.HasMember("background"))
            data.AddMember("background", Value(rapidjson::kNullType), alloc);
    });
}

void colorBoards(Value& state, Allocator& alloc)
{
    const auto boards = state.FindMember("boards");
    if (boards == state.MemberEnd() || !boards->value.IsObject())
        return;
    forEachList(state, [&](Value& list) {
        BoardColorTally tally;
        for (auto& card : list.GetArray()) {
            if (!isType(card, "board"))
                continue;
            const auto data = card.FindMember("data");
            if (data == card.MemberEnd() || !data->value.IsObject())
                continue;
            const auto boardId = data->value.FindMember("boardId");
            if (boardId == data->value.MemberEnd() || !boardId->value.IsString())
                continue;
            const auto board = boards->value.FindMember(boardId->value);
            if (board == boards->value.MemberEnd() || !board->value.IsObject())
                continue;
            const auto color = board->value.FindMember("color");
            if (color != board->value.MemberEnd() && color->value.IsString()) {
                tally.add(json::str(color->value));
                continue;
            }
            const QString picked = tally.pick();
            setMember(board->value, "color", stringValue(picked, alloc), alloc);
            tally.add(picked);
        }
    });
}

void noteTextToHtml(Value& state, Allocator& alloc, const PlainTextToNoteHtml& toHtml)
{
    forEachData(state, alloc, "text", [&](Value& data) {
        const auto text = data.FindMember("text");
        if (text == data.MemberEnd() || !text->value.IsString())
            return;
        const QString html = toHtml(json::str(text->value));
        data.RemoveMember(text);
        setMember(data, "html", stringValue(html, alloc), alloc);
    });
}

void titleTextToHtml(Value& state, Allocator& alloc, const PlainTextToNoteHtml& toHtml)
{
    forEachData(state, alloc, "title", [&](Value& data) {
        QString html;
        const auto text = data.FindMember("text");
        const auto oldHtml = data.FindMember("html");
        if (text != data.MemberEnd() && text->value.IsString())
            html = toHtml(json::str(text->value));
        else if (oldHtml != data.MemberEnd() && oldHtml->value.IsString())
            html = json::str(oldHtml->value);
        if (text != data.MemberEnd())
            data.RemoveMember(text);
        setMember(data, "html", stringValue(html, alloc), alloc);
        if (!data.HasMember("color"))
            data.AddMember("color", Value(rapidjson::kNullType), alloc);
    });
}

} // namespace

std::expected<void, QString> migrateBoardState(Value& state, Allocator& alloc, double version,
                                               const PlainTextToNoteHtml& plainTextToNoteHtml)
{
    if (!state.IsObject())
        return std::unexpected(QStringLiteral("the stored state is not an object"));
    if (version < 5 && !plainTextToNoteHtml)
        return std::unexpected(QStringLiteral("no conversion from plain text to note HTML was given"));
    if (version < 2)
        fillNoteStyle(state, alloc);
    if (version < 3)
        colorBoards(state, alloc);
    if (version < 4)
        noteTextToHtml(state, alloc, plainTextToNoteHtml);
    if (version < 5)
        titleTextToHtml(state, alloc, plainTextToNoteHtml);
    if (version < 6) {
        const auto recent = state.FindMember("recentBoardIds");
        if (recent == state.MemberEnd())
            state.AddMember("recentBoardIds", Value(rapidjson::kArrayType), alloc);
        else if (!recent->value.IsArray())
            recent->value.SetArray();
    }
    return {};
}

} // namespace pinora
