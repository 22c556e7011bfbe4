#ifndef STROVEL_ODTPAGE_H
#define STROVEL_ODTPAGE_H

#include <QByteArray>
#include <QString>

// The page of an OpenDocument text: Qt's writer gives its package no
// styles.xml, so a word processor opens it on its own default paper, without
// margins, running head or page numbers. This adds one, with the page's size
// and margins and a master page "Standard" that carries the running head
// (two texts, left and right) and the running foot (a text left, "page x of
// y" right), and makes the document's first paragraph start on it.

struct TOdtPage
{
    // ODF lengths with their unit ("210mm", "8.5in")
    QString width;
    QString height;
    double width_mm = 0.0; // for the right-aligned tab stop of the bands
    double margin_side_mm = 0.0;
    double margin_top_mm = 0.0;
    double margin_bottom_mm = 0.0;
    // the bands of the running head and foot, their gap to the text included
    double head_band_mm = 0.0;
    double foot_band_mm = 0.0;
    double band_points = 7.0;
    QString font_family;
    QString head_left;
    QString head_right;
    QString foot_left;
};

// Rewrites the package in `package` (required) with the page added. False with
// the reason when the package is not what Qt writes (no mimetype first and
// stored, no content.xml or manifest) or cannot be read; `package` is left
// as it was then.
bool Add_Odt_Page(const TOdtPage& page, QByteArray* package, QString* reason);

// The styles.xml of the page alone.
QByteArray Odt_Page_Styles(const TOdtPage& page);

#endif
