#ifndef STROVEL_PDFCELLTEXT_H
#define STROVEL_PDFCELLTEXT_H

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QPainter;
class QRect;

// Draws one-line texts into rectangles where QPainter::drawText(rect, flags |
// Qt::TextDontClip, text) puts them, with the same glyphs at the same
// positions (to Qt's 1/64 pixel), but without laying out and shaping every
// text anew: a text drawn before in the same font reuses its glyph run, and a
// number is assembled from the glyphs and advances of its characters once the
// font is known to neither kern nor ligate them. Texts that need more (line
// breaks, tabs, scripts beyond Latin, other alignments) go through drawText.
class TPdfCellText
{
public:
    // The painter must be active on the device the texts are drawn on.
    explicit TPdfCellText(QPainter& painter);
    ~TPdfCellText();
    TPdfCellText(const TPdfCellText&) = delete;
    TPdfCellText& operator=(const TPdfCellText&) = delete;

    // False sends every text through drawText, the reference the prepared
    // texts must match.
    void Set_Prepared(bool prepared) { use_prepared = prepared; }

    // The font of the texts that follow; the painter's font is set only when
    // it changes.
    void Use_Font(const QFont& font);

    // As painter.drawText(rect, alignment | Qt::TextDontClip, text).
    void Draw(const QRect& rect, Qt::Alignment alignment, const QString& text);

    // How many texts were drawn from prepared glyph runs.
    int Prepared_Count() const { return prepared_count; }

private:
    // A laid-out text: glyphs with their pen positions from the start of the
    // baseline, in 1/64 pixel as Qt keeps them.
    struct TRun
    {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<int> x;
        int advance = 0;
        int ascent = 0;
        int height = 0;
    };

    struct TFontTexts
    {
        QFont font;
        QHash<QString, std::shared_ptr<const TRun>> runs;
        bool numbers_checked = false;
        bool numbers_usable = false;
        QRawFont number_font;
        quint32 number_glyph[128] = {};
        int number_advance[128] = {};
        int number_ascent = 0;
        int number_height = 0;
    };

    bool Can_Prepare(Qt::Alignment alignment, const QString& text) const;
    std::shared_ptr<const TRun> Lay_Out(const QString& text) const;
    bool Assemble_Number(const QString& text, int* advance);
    void Check_Numbers(TFontTexts& texts);
    void Draw_Run(const QRect& rect, Qt::Alignment alignment, const QRawFont& font,
                  const quint32* glyphs, const int* x, int count, int advance, int ascent,
                  int height);

    QPainter& painter;
    bool use_prepared = true;
    int prepared_count = 0;
    std::vector<std::unique_ptr<TFontTexts>> fonts;
    TFontTexts* current = nullptr;

    // Reused for every number and every run, so that drawing allocates nothing.
    std::vector<quint32> glyph_buffer;
    std::vector<int> x_buffer;
    std::vector<QPointF> position_buffer;
    QGlyphRun glyph_run;
};

#endif
