#include "pdfcelltext.h"

#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace
{

// The characters of the numbers in the report. Letters are left out: they
// belong to a script, and a change of script splits a text into runs.
const char number_characters[] = "0123456789.-+";

bool Is_Number_Character(ushort code)
{
    for (const char* c = number_characters; *c; ++c)
        if (code == static_cast<uchar>(*c))
            return true;
    return false;
}

// Latin text without controls, soft hyphens or line and tab characters:
// drawText lays it out as one run of one line, left to right, in one pass.
bool Is_Plain_Latin(ushort code)
{
    return (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code < 0x250 && code != 0xAD);
}

// The widest line drawn from prepared glyphs, in 1/64 pixel: room enough in
// an int for the offsets added to it. A wider one goes through drawText.
constexpr qint64 maximum_fixed = 1000000000;

// Qt keeps positions in 1/64 pixel; a position that is not on that grid did
// not come from a plain layout.
bool To_Fixed(qreal value, int* fixed)
{
    const qreal scaled = value * 64.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) > double(maximum_fixed) ||
        scaled != std::floor(scaled))
        return false;
    *fixed = static_cast<int>(scaled);
    return true;
}

// Every sequence of three characters of the alphabet once (a de Bruijn
// sequence), so that one layout shows any kerning, ligature or contextual
// position among them.
QString All_Triples(const QString& alphabet)
{
    const std::size_t k = static_cast<std::size_t>(alphabet.size());
    const std::size_t n = 3;
    QString sequence;
    // The Lyndon words whose length divides n, in lexicographic order, joined.
    std::vector<std::size_t> word(1, 0);
    while (!word.empty())
    {
        const std::size_t length = word.size();
        if (n % length == 0)
            for (const std::size_t digit : word)
                sequence.append(alphabet[static_cast<int>(digit)]);
        while (word.size() < n)
            word.push_back(word[word.size() - length]);
        while (!word.empty() && word.back() == k - 1)
            word.pop_back();
        if (!word.empty())
            ++word.back();
    }
    // The sequence is cyclic: its start closes it.
    sequence += sequence.left(static_cast<int>(n) - 1);
    return sequence;
}

} // namespace

TPdfCellText::TPdfCellText(QPainter& text_painter) : painter(text_painter) {}

TPdfCellText::~TPdfCellText() = default;

void TPdfCellText::Use_Font(const QFont& font)
{
    if (current && current->font == font)
        return;
    painter.setFont(font);
    for (const std::unique_ptr<TFontTexts>& texts : fonts)
    {
        if (texts->font == font)
        {
            current = texts.get();
            return;
        }
    }
    fonts.push_back(std::make_unique<TFontTexts>());
    current = fonts.back().get();
    current->font = font;
}

void TPdfCellText::Draw(const QRect& rect, Qt::Alignment alignment, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!use_prepared || !current || !Can_Prepare(alignment, text))
    {
        painter.drawText(rect, static_cast<int>(alignment) | Qt::TextDontClip, text);
        return;
    }
    int advance = 0;
    if (Assemble_Number(text, &advance))
    {
        Draw_Run(rect, alignment, current->number_font, glyph_buffer.data(), x_buffer.data(),
                 text.size(), advance, current->number_ascent, current->number_height);
        return;
    }

    auto found = current->runs.find(text);
    if (found == current->runs.end())
        found = current->runs.insert(text, Lay_Out(text));
    const TRun* run = found.value().get();
    if (!run)
    {
        painter.drawText(rect, static_cast<int>(alignment) | Qt::TextDontClip, text);
        return;
    }
    Draw_Run(rect, alignment, run->font, run->glyphs.data(), run->x.data(),
             static_cast<int>(run->glyphs.size()), run->advance, run->ascent, run->height);
}

bool TPdfCellText::Can_Prepare(Qt::Alignment alignment, const QString& text) const
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    if (horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter)
        return false;
    if (vertical != Qt::AlignTop && vertical != Qt::AlignVCenter)
        return false;
    // Latin text holds no right-to-left character, so an automatic direction
    // is left to right.
    if (painter.layoutDirection() == Qt::RightToLeft)
        return false;
    // Whether trailing blanks count in the width that centres a text is left
    // to drawText.
    if (horizontal == Qt::AlignHCenter && text.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar character : text)
        if (!Is_Plain_Latin(character.unicode()))
            return false;
    return true;
}

// Lays the text out as drawText does for one line: in the painter's direction, aligned
// left (the alignment is applied afterwards), in a line too wide to break.
// Null when the result is not one run on one line on Qt's position grid.
std::shared_ptr<const TPdfCellText::TRun> TPdfCellText::Lay_Out(const QString& text) const
{
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
    {
        layout.endLayout();
        return nullptr;
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0.0, 0.0));
    const bool one_line = !layout.createLine().isValid();
    layout.endLayout();
    if (!one_line || layout.lineCount() != 1)
        return nullptr;

    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return nullptr;
    const QGlyphRun& laid_out = runs.first();
    const QVector<quint32> glyphs = laid_out.glyphIndexes();
    const QVector<QPointF> positions = laid_out.positions();
    if (glyphs.isEmpty() || glyphs.size() != positions.size() || laid_out.overline() ||
        laid_out.underline() || laid_out.strikeOut())
        return nullptr;

    auto run = std::make_shared<TRun>();
    int descent = 0;
    if (!To_Fixed(line.ascent(), &run->ascent) || !To_Fixed(line.descent(), &descent) ||
        !To_Fixed(line.horizontalAdvance(), &run->advance))
        return nullptr;
    run->height = run->ascent + descent;
    run->font = laid_out.rawFont();
    run->glyphs.assign(glyphs.cbegin(), glyphs.cend());
    run->x.reserve(static_cast<std::size_t>(positions.size()));
    for (const QPointF& position : positions)
    {
        int x = 0;
        int y = 0;
        if (!To_Fixed(position.x(), &x) || !To_Fixed(position.y(), &y) || y != run->ascent)
            return nullptr;
        run->x.push_back(x);
    }
    return run;
}

bool TPdfCellText::Assemble_Number(const QString& text, int* advance)
{
    for (const QChar character : text)
        if (!Is_Number_Character(character.unicode()))
            return false;
    if (!current->numbers_checked)
        Check_Numbers(*current);
    if (!current->numbers_usable)
        return false;

    const std::size_t count = static_cast<std::size_t>(text.size());
    glyph_buffer.resize(count);
    x_buffer.resize(count);
    qint64 x = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const ushort code = text[static_cast<int>(i)].unicode();
        glyph_buffer[i] = current->number_glyph[code];
        x_buffer[i] = static_cast<int>(x);
        x += current->number_advance[code];
        // a text this wide (an expression of some 100 000 characters) is
        // left to drawText
        if (x > maximum_fixed)
            return false;
    }
    *advance = static_cast<int>(x);
    return true;
}

// Takes each number character's glyph and advance from a layout of its own
// and accepts them only when a layout of every three characters in a row
// places the same glyphs at the summed advances, with the same line metrics.
void TPdfCellText::Check_Numbers(TFontTexts& texts)
{
    texts.numbers_checked = true;
    texts.numbers_usable = false;
    const QString alphabet = QString::fromLatin1(number_characters);
    for (const QChar character : alphabet)
    {
        const std::shared_ptr<const TRun> run = Lay_Out(QString(character));
        if (!run || run->glyphs.size() != 1 || run->x.front() != 0)
            return;
        if (character == alphabet.front())
        {
            texts.number_font = run->font;
            texts.number_ascent = run->ascent;
            texts.number_height = run->height;
        }
        else if (run->font != texts.number_font || run->ascent != texts.number_ascent ||
                 run->height != texts.number_height)
            return;
        texts.number_glyph[character.unicode()] = run->glyphs.front();
        texts.number_advance[character.unicode()] = run->advance;
    }

    const QString triples = All_Triples(alphabet);
    const std::shared_ptr<const TRun> run = Lay_Out(triples);
    if (!run || run->font != texts.number_font || run->ascent != texts.number_ascent ||
        run->height != texts.number_height ||
        run->glyphs.size() != static_cast<std::size_t>(triples.size()))
        return;
    int x = 0;
    for (int i = 0; i < triples.size(); ++i)
    {
        const ushort code = triples[i].unicode();
        if (run->glyphs[static_cast<std::size_t>(i)] != texts.number_glyph[code] ||
            run->x[static_cast<std::size_t>(i)] != x)
            return;
        x += texts.number_advance[code];
    }
    texts.numbers_usable = run->advance == x;
}

// Where drawText puts a line: its height and advance (without the ink that
// reaches past it) give the offsets in the
// rectangle, in floating point as Qt computes them; that point goes onto Qt's
// grid as Qt puts it there (cut towards zero, which differs from rounding
// down left of the origin) before the glyphs' pen positions are added.
void TPdfCellText::Draw_Run(const QRect& rect, Qt::Alignment alignment, const QRawFont& font,
                            const quint32* glyphs, const int* x, int count, int advance, int ascent,
                            int height)
{
    ++prepared_count;
    const QRectF area(rect);
    qreal x_offset = 0.0;
    qreal y_offset = 0.0;
    if (alignment & Qt::AlignHCenter)
        x_offset = (area.width() - advance / 64.0) / 2;
    if (alignment & Qt::AlignVCenter)
        y_offset = (area.height() - height / 64.0) / 2;

    const int start = static_cast<int>((area.x() + x_offset) * 64.0);
    const qreal baseline = (static_cast<int>((area.y() + y_offset) * 64.0) + ascent) / 64.0;
    position_buffer.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        position_buffer[static_cast<std::size_t>(i)] = QPointF((start + x[i]) / 64.0, baseline);
    if (glyph_run.rawFont() != font)
        glyph_run.setRawFont(font);
    glyph_run.setRawData(glyphs, position_buffer.data(), count);
    painter.drawGlyphRun(QPointF(0.0, 0.0), glyph_run);
}
