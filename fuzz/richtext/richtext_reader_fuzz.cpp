// libFuzzer target for reading arbitrary HTML into the note and title schemas.
// Every input must give stored form (or ""), read back as itself by both roads, survive the
// editor bridge, and never crash, hang or blow up. scripts/fuzz.sh builds and runs it.

#include "richtext/html_reader.h"
#include "richtext/stored_form_reader.h"
#include "richtext/stored_html.h"
#include "richtext/stored_html_writer.h"
#include "richtext/text_document_bridge.h"
#include "richtext/title_formats.h"

#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

using namespace pinora;

namespace {

// Prints up to 2000 characters of each text and aborts, so libFuzzer reports a crash and keeps the
// input.
[[noreturn]] void fail(const char* what, const QString& in, const QString& out)
{
    std::fprintf(stderr, "%s\ninput:  %s\noutput: %s\n", what, qPrintable(in.left(2000)),
                 qPrintable(out.left(2000)));
    std::abort();
}

void check(const QString& html, RichTextSchema schema)
{
    // Normalises in the schema under test; an empty result is allowed and ends the checks.
    const QString out = schema == RichTextSchema::Note ? normalizeNoteHtml(html) : normalizeTitleHtml(html);
    if (out.isEmpty())
        return;
    // An empty paragraph must come out as "" rather than as its own markup.
    if (out == u"<p></p>")
        fail("<p></p> kept", html, out);
    const auto stored = readStoredForm(out, schema);
    if (!stored)
        fail("result is not stored form", html, out);
    const QString again = schema == RichTextSchema::Note ? normalizeNoteHtml(out) : normalizeTitleHtml(out);
    if (again != out)
        fail("normalising is not idempotent", out, again);
    // Parsing the normalised HTML must give the same document as the stored-form reader; on
    // failure the parser's version is written out.
    if (!(parseHtml(out, schema) == *stored))
        fail("parser and stored-form reader disagree", out, writeStoredHtml(parseHtml(out, schema)));
    // Loading the document into a QTextDocument and reading it back must write the very same HTML.
    QTextDocument editor;
    loadTextDocument(editor, *stored);
    const QString back = writeStoredHtml(readTextDocument(editor, schema));
    if (back != out)
        fail("editor bridge changed the HTML", out, back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(html, RichTextSchema::Note);
    check(html, RichTextSchema::Title);
    // Plain text from any input must have no leading or trailing white space.
    const QString plain = noteHtmlToPlainText(html);
    if (plain != plain.trimmed())
        fail("plain text not trimmed", html, plain);
    const QString title = normalizeTitleHtml(html);
    // Toggling bold or bullet on the normalised title may give "" but otherwise must give stored
    // form.
    for (const char* format : {"bold", "bullet"}) {
        const QString toggled = toggleTitleFormat(title, QString::fromLatin1(format));
        if (!toggled.isEmpty() && !readStoredForm(toggled, RichTextSchema::Title))
            fail("toggle result is not stored form", title, toggled);
    }
    const QString marked = applyTitleMarks(title, titleMarks(title));
    // Applying the marks read from the title to itself returns the title, or "" when its content
    // is empty.
    if (marked != (isEmptyContent(readHtml(title, RichTextSchema::Title)) ? QString() : title))
        fail("applying a title's own marks changed it", title, marked);
    return 0;
}
