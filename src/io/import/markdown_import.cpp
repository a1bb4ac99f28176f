#include "io/import/markdown_import.h"

#include <QRegularExpression>
#include <QStringTokenizer>

#include <limits>

namespace pinora {

namespace {

const QRegularExpression& headingPattern()
{
    static const QRegularExpression re(QStringLiteral("^(#{1,3}) (.*)$"));
    return re;
}
const QRegularExpression& imagePattern()
{
    static const QRegularExpression re(QStringLiteral("^!\\[[^\\]]*\\]\\((\\S+)\\)\\s*$"));
    return re;
}
const QRegularExpression& linkPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\[([^\\]]*)\\]\\((\\S+)\\)(?:\\s*\\([0-9.,]+ [KMG]?B\\))?\\s*$"));
    return re;
}
const QRegularExpression& taskPattern()
{
    static const QRegularExpression re(QStringLiteral("^- \\[([ xX])\\] (.*)$"));
    return re;
}

bool isBlank(QStringView line)
{
    for (QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

// Cheap first-character checks keep the patterns off most lines of a large export.
bool isHeading(QStringView line)
{
    return line.startsWith(QLatin1Char('#')) && headingPattern().match(line).hasMatch();
}
bool isImageLine(QStringView line)
{
    return line.startsWith(QLatin1String("![")) && imagePattern().match(line).hasMatch();
}
bool isLinkLine(QStringView line)
{
    return line.startsWith(QLatin1Char('[')) && linkPattern().match(line).hasMatch();
}
bool isTaskLine(QStringView line)
{
    return line.startsWith(QLatin1String("- [")) && taskPattern().match(line).hasMatch();
}

struct Paragraph {
    qsizetype begin = 0; // first line
    qsizetype end = 0;   // one past the last line
};

// The export's lines, pointing into its text: a large export is not copied line by line.
using Lines = std::vector<QStringView>;

std::optional<Paragraph> paragraphFrom(const Lines& lines, qsizetype i)
{
    const auto size = qsizetype(lines.size());
    while (i < size && isBlank(lines[size_t(i)]))
        ++i;
    if (i >= size)
        return std::nullopt;
    Paragraph p{i, i};
    while (p.end < size && !isBlank(lines[size_t(p.end)]))
        ++p.end;
    return p;
}

QString joined(const Lines& lines, const Paragraph& p)
{
    QString text;
    for (qsizetype k = p.begin; k < p.end; ++k) {
        if (k > p.begin)
            text += QLatin1Char('\n');
        text += lines[size_t(k)];
    }
    return text;
}

class Parser {
public:
    Parser(const Lines& lines, const MarkdownLimits& limits) : m_lines(lines), m_limits(limits) {}

    std::expected<ImportDocument, QString> run()
    {
        qsizetype i = 0;
        const auto count = qsizetype(m_lines.size());
        while (i < count) {
            if (tooLarge())
                return std::unexpected(tooLargeError());
            if (m_limits.cancelled && i % 4096 == 0 && m_limits.cancelled->load(std::memory_order_relaxed))
                return ImportDocument();
            const QStringView line = m_lines[size_t(i)];
            if (isBlank(line)) {
                ++i;
                continue;
            }
            const QChar first = line.front();
            if (first == QLatin1Char('#')) {
                if (const auto m = headingPattern().match(line); m.hasMatch()) {
                    i = heading(i, m.captured(1).size(), m.captured(2));
                    continue;
                }
            } else if (first == QLatin1Char('!')) {
                if (const auto m = imagePattern().match(line); m.hasMatch()) {
                    add(ImportImage{m.captured(1)});
                    ++i;
                    continue;
                }
            } else if (first == QLatin1Char('[')) {
                if (const auto m = linkPattern().match(line); m.hasMatch()) {
                    i = link(i, m.captured(1), m.captured(2));
                    continue;
                }
            } else if (isTaskLine(line)) {
                i = tasks(i);
                continue;
            }
            i = paragraph(i);
        }
        if (tooLarge())
            return std::unexpected(tooLargeError());
        ImportDocument doc;
        if (m_sections.empty()) {
            doc.root.name = QString::fromLatin1(kImportedBoardName);
            return doc;
        }
        doc.root = std::move(m_sections.front());
        doc.boards.assign(std::make_move_iterator(m_sections.begin() + 1),
                          std::make_move_iterator(m_sections.end()));
        return doc;
    }

private:
    // Every section becomes a board with a board card, every item a card.
    bool tooLarge() const
    {
        const auto boards = qsizetype(m_sections.size());
        return boards > m_limits.boards || m_items + boards > m_limits.cards;
    }
    QString tooLargeError() const
    {
        return QStringLiteral("the export makes more than %L1 boards or %L2 cards")
            .arg(m_limits.boards)
            .arg(m_limits.cards);
    }

    ImportSection& current()
    {
        if (!m_current) {
            m_sections.push_back({QString::fromLatin1(kImportedBoardName), {}});
            m_current = true;
        }
        return m_sections.back();
    }
    void add(ImportItem item)
    {
        current().items.push_back(std::move(item));
        ++m_items;
    }

    qsizetype heading(qsizetype i, qsizetype level, QString text)
    {
        // A trailing backslash is the export's line break inside a heading.
        while (text.endsWith(QLatin1Char('\\')) && i + 1 < qsizetype(m_lines.size()) &&
               !isBlank(m_lines[size_t(i + 1)])) {
            text.chop(1);
            text += QLatin1Char('\n');
            text += m_lines[size_t(++i)];
        }
        const QString cleaned = cleanMarkdownText(text);
        if (level == 1) {
            m_sections.push_back({cleaned.isEmpty() ? QStringLiteral("Untitled board") : cleaned, {}});
            m_current = true;
        } else {
            add(ImportTitle{cleaned, int(level)});
        }
        return i + 1;
    }

    qsizetype link(qsizetype i, const QString& label, const QString& url)
    {
        ImportLink item{url, cleanMarkdownText(label), std::nullopt};
        qsizetype next = i + 1;
        if (const auto p = paragraphFrom(m_lines, i + 1)) {
            bool plain = true;
            for (qsizetype k = p->begin; k < p->end && plain; ++k) {
                const QStringView l = m_lines[size_t(k)];
                plain = !isHeading(l) && !isImageLine(l) && !isLinkLine(l) && !isTaskLine(l);
            }
            if (plain) {
                const QString description = cleanMarkdownText(joined(m_lines, *p));
                if (!description.isEmpty() && description != QLatin1String(kNoDescription))
                    item.description = description;
                next = p->end;
            }
        }
        add(std::move(item));
        return next;
    }

    qsizetype tasks(qsizetype i)
    {
        ImportTodo todo;
        while (i < qsizetype(m_lines.size())) {
            const QStringView line = m_lines[size_t(i)];
            if (!line.startsWith(QLatin1String("- [")))
                break;
            const auto m = taskPattern().match(line);
            if (!m.hasMatch())
                break;
            todo.items.push_back({cleanMarkdownText(m.captured(2)), m.captured(1) != QLatin1String(" ")});
            ++i;
        }
        add(std::move(todo));
        return i;
    }

    qsizetype paragraph(qsizetype i)
    {
        const auto p = paragraphFrom(m_lines, i);
        const QString text = cleanMarkdownText(joined(m_lines, *p));
        if (!text.isEmpty()) {
            ImportSection& section = current();
            ImportNote* last =
                section.items.empty() ? nullptr : std::get_if<ImportNote>(&section.items.back());
            if (last && startsWithListMarker(text))
                last->text += QLatin1Char('\n') + text;
            else
                add(ImportNote{text});
        }
        return p->end;
    }

    const Lines& m_lines;
    const MarkdownLimits& m_limits;
    std::vector<ImportSection> m_sections;
    qsizetype m_items = 0;
    bool m_current = false;
};

} // namespace

QString cleanMarkdownText(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("</?mark\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    static const QString escapable = QStringLiteral("\\`*_{}[]()#+-.!~>");
    QString s = text;
    if (s.contains(QLatin1Char('<')))
        s.remove(mark);
    if (s.contains(QLatin1String("**")))
        s.replace(bold, QStringLiteral("\\1"));

    // One pass for the rest: a backslash ending a line goes, a backslash before a character
    // Markdown escapes goes (the character stays), no-break spaces become spaces, and each
    // line loses its trailing white space.
    QString out;
    out.reserve(s.size());
    qsizetype keep = 0; // the output length up to the line's last non-space character
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = s[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 == n || s[i + 1] == QLatin1Char('\n'))
                continue;
            if (escapable.contains(s[i + 1]))
                c = s[++i];
        } else if (c == QLatin1Char('\n')) {
            out.truncate(keep);
            out += c;
            keep = out.size();
            continue;
        } else if (c == QChar(0x00a0)) {
            c = QLatin1Char(' ');
        }
        out += c;
        if (!c.isSpace())
            keep = out.size();
    }
    out.truncate(keep);
    return out.trimmed();
}

bool startsWithListMarker(const QString& paragraph)
{
    static const QRegularExpression marker(QStringLiteral("^(?:[•·▪◦]|[0-9]+[.)]|[a-z][.)])\\s"));
    return marker.match(paragraph).hasMatch();
}

std::expected<ImportDocument, QString> readMarkdownExport(const QString& text, const MarkdownLimits& limits)
{
    QString normalised = text;
    if (normalised.contains(QLatin1Char('\r'))) {
        normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    Lines lines;
    for (const QStringView line : QStringTokenizer(normalised, QLatin1Char('\n')))
        lines.push_back(line);
    return Parser(lines, limits).run();
}

ImportDocument parseMarkdownExport(const QString& text)
{
    MarkdownLimits unlimited;
    unlimited.boards = unlimited.cards = std::numeric_limits<qsizetype>::max() / 2;
    return *readMarkdownExport(text, unlimited);
}

} // namespace pinora
