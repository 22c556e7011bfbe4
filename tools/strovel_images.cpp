// Draws the editor's images (window icon, logo, tool bar and button icons) and
// writes them as PNG files into the folder given on the command line, with the
// icons of the program and of its file type for the desktop's icon theme
// (hicolor/, PNG at the theme's sizes and SVG):
//
//     strovel_images <resources folder> [contact sheet.png]
//
// The optional contact sheet shows every image enlarged, for checking by eye.
//
// The shapes are drawn on a 32-unit grid (16 for the small button icons) with
// antialiasing and one palette, so the set stays consistent when an icon is
// added or redrawn.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

namespace Palette
{
// Colours as red, green and blue bytes, shared by the drawings below: changing one here recolours
// every shape that uses it. The dark blue, green and red serve as rims or as the lower end of a
// gradient.
const QColor outline(0x2d, 0x3e, 0x50);
const QColor paper(0xff, 0xff, 0xff);
const QColor paper_shade(0xdf, 0xe6, 0xee);
const QColor blue(0x3a, 0x7b, 0xd5);
const QColor blue_dark(0x22, 0x56, 0xa3);
const QColor blue_light(0xa9, 0xc8, 0xf0);
const QColor yellow(0xf6, 0xc8, 0x5f);
const QColor yellow_dark(0xe0, 0x9f, 0x2a);
const QColor orange(0xe8, 0x83, 0x3a);
const QColor green(0x43, 0xa0, 0x47);
const QColor green_dark(0x2e, 0x7d, 0x32);
const QColor red(0xd9, 0x45, 0x3f);
const QColor red_dark(0xa9, 0x2e, 0x2a);
const QColor grey(0x90, 0x9c, 0xa8);
const QColor steel(0xc5, 0xcd, 0xd6);
} // namespace Palette

// The width is in the painter's units, so it grows and shrinks with the scale of the drawing.
// Round caps reach half the width past the ends of a line, which counts when a stroke has to stay
// inside the grid.
QPen Outline(qreal width = 1.5, const QColor& colour = Palette::outline)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The gradient is fixed in the painter's coordinates and not to the shape, so y0 and y1 should be
// the top and bottom of what is filled. Outside that range the end colours simply continue.
QBrush Vertical(const QColor& top, const QColor& bottom, qreal y0, qreal y1)
{
    QLinearGradient gradient(0.0, y0, 0.0, y1);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return QBrush(gradient);
}

// A sheet of paper with its top right corner folded over.
void Page(QPainter& p, const QRectF& r, qreal fold)
{
    // The outline cuts straight across the folded corner. For the page of Draw_New (right edge
    // 25.5, top 3.5, fold 6) the cut runs from (19.5, 3.5) to (25.5, 9.5).
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::paper, Palette::paper_shade, r.top(), r.bottom()));
    p.drawPath(sheet);

    // The folded flap is the triangle on the inner side of the cut. It is drawn after the sheet,
    // with the same pen, so that it lies on top.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(Palette::steel);
    p.drawPath(corner);
}

void Text_Lines(QPainter& p, qreal x0, qreal x1, qreal y, qreal step, int count)
{
    p.setPen(Outline(1.2, Palette::grey));
    for (int line = 0; line < count; ++line)
    {
        // The last line stops at 60 percent of the width, like the end of a paragraph: from 10 to
        // 21 it ends at 16.6. With a count of 1 the only line is the short one. The grey pen stays
        // set afterwards, so callers set their own before the next shape.
        const qreal end = (line == count - 1) ? x0 + (x1 - x0) * 0.6 : x1;
        p.drawLine(QPointF(x0, y + line * step), QPointF(end, y + line * step));
    }
}

// A round badge with a plus or minus, as used on the small buttons and as the
// "new" mark on the page.
void Badge(QPainter& p, const QPointF& centre, qreal radius, const QColor& fill, const QColor& rim,
           bool plus)
{
    // Every measure follows from the radius, so the badge keeps its look at any size. A radius of
    // 6.5 gives a rim of 1.3, a sign 2.34 thick and arms of 3.25 to each side of the centre.
    p.setPen(Outline(radius * 0.2, rim));
    p.setBrush(Vertical(fill.lighter(125), fill, centre.y() - radius, centre.y() + radius));
    p.drawEllipse(centre, radius, radius);
    p.setPen(Outline(radius * 0.36, Palette::paper));
    const qreal arm = radius * 0.5;
    p.drawLine(centre - QPointF(arm, 0.0), centre + QPointF(arm, 0.0));
    if (plus)
        p.drawLine(centre - QPointF(0.0, arm), centre + QPointF(0.0, arm));
}

void Pencil(QPainter& p, const QPointF& tip, qreal length, qreal width, qreal angle_degrees)
{
    p.save();
    // The pencil is drawn lying along the x axis with its tip at the origin. Moving before
    // rotating makes it turn about the tip, and as y points down, an angle of -45 raises the other
    // end to the upper right.
    p.translate(tip);
    p.rotate(angle_degrees);
    // Tip, body and eraser share the length: with length 17 and width 4.5 the cone ends at 6.3,
    // the body at 12.5 and the eraser at 17. The length must exceed 2.4 widths, or nothing is left
    // for the body.
    const qreal point = width * 1.4;
    QPainterPath body;
    body.addRect(QRectF(point, -width / 2.0, length - point - width, width));
    p.setPen(Outline(1.0));
    p.setBrush(Palette::yellow);
    p.drawPath(body);
    p.setBrush(Palette::red);
    p.drawRect(QRectF(length - width, -width / 2.0, width, width));
    QPainterPath cone;
    cone.moveTo(0.0, 0.0);
    cone.lineTo(point, -width / 2.0);
    cone.lineTo(point, width / 2.0);
    cone.closeSubpath();
    p.setBrush(QColor(0xf3, 0xd9, 0xb1));
    p.drawPath(cone);
    p.restore();
}

void Floppy(QPainter& p, const QRectF& r)
{
    // The disk is laid out on 24 units across, and the same unit serves for the heights, so the
    // rectangle should be square: the label ends 22 units below the top. Pen widths do not follow
    // this unit.
    const qreal u = r.width() / 24.0;
    QPainterPath body;
    // Three corners are rounded by curves whose control point is the corner itself; the top right
    // one is cut off at a slant. The last curve ends at the starting point, so the path needs no
    // closing line.
    body.moveTo(r.left() + 2 * u, r.top());
    body.lineTo(r.right() - 4 * u, r.top());
    body.lineTo(r.right(), r.top() + 4 * u);
    body.lineTo(r.right(), r.bottom() - 2 * u);
    body.quadTo(r.right(), r.bottom(), r.right() - 2 * u, r.bottom());
    body.lineTo(r.left() + 2 * u, r.bottom());
    body.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 2 * u);
    body.lineTo(r.left(), r.top() + 2 * u);
    body.quadTo(r.left(), r.top(), r.left() + 2 * u, r.top());
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::blue, Palette::blue_dark, r.top(), r.bottom()));
    p.drawPath(body);

    // the metal shutter with its window
    const QRectF shutter(r.left() + 5 * u, r.top(), 12 * u, 8 * u);
    p.setPen(Outline(1.0));
    p.setBrush(Palette::steel);
    p.drawRect(shutter);
    p.setBrush(Palette::blue_dark);
    p.drawRect(QRectF(shutter.left() + 7.5 * u, shutter.top() + 1.5 * u, 3 * u, 5 * u));

    // the paper label
    const QRectF label(r.left() + 3.5 * u, r.top() + 12 * u, r.width() - 7 * u, 10 * u);
    p.setPen(Outline(1.0));
    p.setBrush(Palette::paper);
    p.drawRoundedRect(label, u, u);
    p.setPen(Outline(1.0, Palette::grey));
    for (int line = 0; line < 2; ++line)
    {
        const qreal y = label.top() + (3.5 + 3.0 * line) * u;
        p.drawLine(QPointF(label.left() + 2 * u, y), QPointF(label.right() - 2 * u, y));
    }
}

// A gaussian bell above a base line, the mark of an uncertainty budget.
QPainterPath Bell(const QRectF& r)
{
    QPainterPath curve;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i)
    {
        // t runs from -3 to 3 standard deviations. The peak, at step 24, touches the top of the
        // rectangle, while both ends stay about 1 percent of the height above the base. The path
        // is left open, so a caller that fills it adds the base line itself.
        const qreal t = -3.0 + 6.0 * i / steps;
        const QPointF point(r.left() + r.width() * (i / qreal(steps)),
                            r.bottom() - r.height() * std::exp(-t * t / 2.0));
        if (i == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    return curve;
}

void Gear(QPainter& p, const QPointF& centre, qreal outer, qreal inner, int teeth,
          const QColor& fill)
{
    QPainterPath wheel;
    const qreal pi = std::acos(-1.0);
    for (int i = 0; i < teeth * 4; ++i)
    {
        const qreal angle = 2.0 * pi * i / (teeth * 4) - pi / 2.0;
        // Four points make one tooth: two on the outer radius, then two on the inner one. Eight
        // teeth give 32 points, 11.25 degrees apart, and the quarter turn subtracted above puts
        // the first of them at the top.
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            wheel.moveTo(point);
        else
            wheel.lineTo(point);
    }
    wheel.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, inner * 0.38, inner * 0.38);
    p.setPen(Outline(1.2));
    p.setBrush(
        Vertical(fill.lighter(120), fill.darker(115), centre.y() - outer, centre.y() + outer));
    // The hole is cut out of the wheel instead of being painted over it, so whatever lies behind
    // the gear shows through.
    p.drawPath(wheel.subtracted(hole));
}

// --- the images ------------------------------------------------------------

void Draw_New(QPainter& p)
{
    Page(p, QRectF(6.5, 3.5, 19, 25), 6);
    Text_Lines(p, 10, 21, 13.5, 3.5, 3);
    // Drawn last, the badge covers the lower right corner of the page. With its rim it reaches
    // down to 31.1, just inside the 32-unit grid.
    Badge(p, QPointF(23.5, 24.5), 6.0, Palette::green, Palette::green_dark, true);
}

void Draw_Open(QPainter& p)
{
    // back of the folder with its tab
    QPainterPath back;
    back.moveTo(3.5, 8.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(14, 11);
    back.lineTo(25.5, 11);
    back.lineTo(25.5, 26.5);
    back.lineTo(3.5, 26.5);
    back.closeSubpath();
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::yellow_dark, Palette::yellow_dark.darker(110), 8, 27));
    p.drawPath(back);

    // a sheet sticking out
    p.setBrush(Palette::paper);
    // Drawing order gives the depth here: this sheet covers part of the folder's back, and the
    // flap, which starts at 15.5, then hides the sheet's lowest 2 units.
    p.drawRect(QRectF(7.5, 5.5, 14, 12));
    Text_Lines(p, 10, 19, 9, 3, 2);

    // the front flap, tilted open
    QPainterPath front;
    front.moveTo(3.5, 26.5);
    front.lineTo(7.5, 15.5);
    front.lineTo(29.5, 15.5);
    front.lineTo(25.5, 26.5);
    front.closeSubpath();
    // Text_Lines left its thin grey pen behind, so the outline pen has to be set again for the
    // flap.
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::yellow.lighter(108), Palette::yellow, 15, 27));
    p.drawPath(front);
}

void Draw_Save(QPainter& p)
{
    Floppy(p, QRectF(4.5, 4.5, 23, 23));
}

void Draw_Save_As(QPainter& p)
{
    // The disk is smaller than in Draw_Save and moved to the upper left, which leaves room for the
    // pencil across its lower right corner.
    Floppy(p, QRectF(2.5, 2.5, 21, 21));
    Pencil(p, QPointF(14.5, 29.5), 20, 5, -45);
}

void Draw_Components(QPainter& p)
{
    Gear(p, QPointF(13, 13), 10, 7.2, 8, Palette::steel);
    // The centres are about 14.1 apart and the outer radii add up to 17, so the gears overlap; the
    // second one lies on top.
    Gear(p, QPointF(23, 23), 7, 5, 6, Palette::blue_light);
}

void Draw_Variables(QPainter& p)
{
    // a card with an italic x and an equals sign, drawn as strokes so the
    // result does not depend on the fonts of the machine
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::paper, Palette::paper_shade, 4, 28));
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 21), 3, 3);

    p.setPen(Outline(2.6, Palette::blue_dark));
    QPainterPath x;
    x.moveTo(7.5, 11);
    x.cubicTo(10.5, 10, 11, 12, 12, 16);
    x.cubicTo(13, 20, 13.5, 22, 16.5, 21);
    // The card's brush is still set, and drawPath would fill the area between the curve and its
    // chord with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(x);
    p.drawLine(QPointF(16, 11), QPointF(8, 21));

    p.setPen(Outline(2.2, Palette::orange));
    p.drawLine(QPointF(19.5, 14), QPointF(25, 14));
    p.drawLine(QPointF(19.5, 18.5), QPointF(25, 18.5));
}

void Draw_Group(QPainter& p)
{
    // three stacked cards, each a contributor, held in one group
    const QColor fills[] = {Palette::blue_light, Palette::yellow, Palette::paper};
    for (int card = 0; card < 3; ++card)
    {
        // Each card lies 4 units further right and down than the one before. The paper one comes
        // last, at 12.5, and so carries the text lines drawn after the loop.
        const qreal offset = 4.0 * card;
        p.setPen(Outline());
        p.setBrush(fills[card]);
        p.drawRoundedRect(QRectF(4.5 + offset, 4.5 + offset, 17, 13), 2, 2);
    }
    Text_Lines(p, 15, 26, 17.5, 3.5, 3);
}

void Draw_Report(QPainter& p)
{
    Page(p, QRectF(5.5, 3.5, 21, 25), 6);
    p.setPen(Outline(1.0));
    const qreal heights[] = {5, 9, 13, 7};
    const QColor colours[] = {Palette::blue_light, Palette::blue, Palette::orange, Palette::green};
    for (int bar = 0; bar < 4; ++bar)
    {
        p.setBrush(colours[bar]);
        // The bars stand on a common base at 24.5 and grow upwards, so the top is the base less
        // the height: 11.5 for the bar of 13. They are 3 wide with a gap of 1.
        p.drawRect(QRectF(9 + bar * 4, 24.5 - heights[bar], 3, heights[bar]));
    }
    p.setPen(Outline(1.2, Palette::grey));
    p.drawLine(QPointF(9, 8.5), QPointF(18, 8.5));
}

void Draw_Log(QPainter& p)
{
    // a spiral-bound notebook with written lines
    p.setPen(Outline());
    p.setBrush(Vertical(Palette::paper, Palette::paper_shade, 4, 29));
    p.drawRoundedRect(QRectF(6.5, 4.5, 20, 24), 2, 2);
    p.setPen(Outline(1.2, Palette::red));
    p.drawLine(QPointF(11.5, 5), QPointF(11.5, 28));
    Text_Lines(p, 14, 23.5, 11, 3.5, 5);
    p.setPen(Outline(1.4));
    p.setBrush(Palette::steel);
    // The rings run from 4 to 9 across the notebook's left edge at 6.5, and are drawn last so that
    // they seem to grip it.
    for (int ring = 0; ring < 5; ++ring)
        p.drawRoundedRect(QRectF(4, 7 + ring * 4.2, 5, 2), 1, 1);
}

// A curved arrow turning back (undo) or forward (redo) over a sheet's line.
void Turn_Arrow(QPainter& p, bool forward)
{
    p.save();
    if (forward)
    {
        // Together the two calls map x to 32 - x, so the arrow's tip at 3.5 lands on 28.5. The 32
        // is the width of the grid: on another grid the mirrored arrow would be off its place.
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath bow;
    bow.moveTo(9, 13);
    bow.cubicTo(14, 6, 26, 6, 27, 16);
    bow.cubicTo(27.5, 22, 23, 26, 17, 26);
    // The bow is stroked twice, 5 wide in dark blue and then 3 wide in the lighter blue, which
    // leaves a dark rim of 1 unit on each side. The head comes after it and hides the start of the
    // bow.
    p.setPen(Outline(5.0, Palette::blue_dark));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bow);
    p.setPen(Outline(3.0, Palette::blue));
    p.drawPath(bow);

    QPainterPath head;
    head.moveTo(3.5, 9.5);
    head.lineTo(14, 8);
    head.lineTo(8.5, 18);
    head.closeSubpath();
    p.setPen(Outline(1.2, Palette::blue_dark));
    p.setBrush(Vertical(Palette::blue.lighter(120), Palette::blue, 8, 18));
    p.drawPath(head);
    p.restore();
}

void Draw_Undo(QPainter& p)
{
    Turn_Arrow(p, false);
}

void Draw_Redo(QPainter& p)
{
    Turn_Arrow(p, true);
}

void Draw_Add(QPainter& p)
{
    Badge(p, QPointF(8, 8), 6.5, Palette::green, Palette::green_dark, true);
}

void Draw_Remove(QPainter& p)
{
    Badge(p, QPointF(8, 8), 6.5, Palette::red, Palette::red_dark, false);
}

void Draw_Edit(QPainter& p)
{
    Pencil(p, QPointF(2, 14), 17, 4.5, -45);
}

// Strokes are given in units of the 64-unit grid; drawn for a small icon they
// are kept at least `pixels` wide on the screen, so that the 16 to 32 pixel
// icons of a menu or a file list are not smudges. Zero pixels: a drawing
// without a size (the scalable icon), as at 64.
qreal Stroke(qreal units, qreal minimum_pixels, int pixels)
{
    if (pixels <= 0)
        return units;
    // 64 / pixels is the size of one screen pixel in grid units. A 2-unit stroke with a minimum of
    // one pixel becomes 4 units wide for a 16 pixel icon and stays at 2 for a 64 pixel one. The
    // result is only right for drawings on the 64-unit grid.
    return std::max(units, minimum_pixels * 64.0 / pixels);
}

// The spread of a measurement (a bell) above a scale, in the given box of the
// 64-unit grid; the minor ticks are left out where they would merge.
void Bell_Over_Scale(QPainter& p, const QRectF& box, int pixels, const QColor& area_colour,
                     const QColor& bell_colour)
{
    // Everything is laid out in 49ths of the box's width. The drawing is 43.5 such units high
    // whatever the box's own height, so the box should have about that proportion: 49 by 43.5
    // gives a unit of 1, 36 by 32 one of 0.735.
    const qreal u = box.width() / 49.0;
    const qreal size = pixels > 0 ? pixels * box.width() / 64.0 : box.width();
    QPainterPath bell = Bell(QRectF(box.left() + 1.5 * u, box.top(), 46 * u, 28 * u));
    // The filled area is a copy with the base line added. The bell itself stays open, so that the
    // stroke drawn later follows the curve only and not the base.
    QPainterPath area = bell;
    area.lineTo(box.left() + 47.5 * u, box.top() + 28 * u);
    area.lineTo(box.left() + 1.5 * u, box.top() + 28 * u);
    area.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(area_colour);
    p.drawPath(area);
    p.setPen(Outline(Stroke(3.0 * u, 1.3, pixels), bell_colour));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bell);

    const QRectF rule(box.left(), box.top() + 31.5 * u, 49 * u, 12 * u);
    p.setPen(Outline(Stroke(1.5 * u, 1.0, pixels)));
    p.setBrush(Vertical(Palette::paper, Palette::paper_shade, rule.top(), rule.bottom()));
    p.drawRoundedRect(rule, 2 * u, 2 * u);
    p.setPen(Outline(Stroke(1.3 * u, 1.0, pixels)));
    // The width that counts is that of the box on the screen, not of the whole icon. At 48 pixels
    // the program's icon has a box of 36.75 pixels and gets minor ticks, while the file icon, with
    // 27, does not; it gets them from 64 pixels on.
    const bool minor_ticks = pixels <= 0 || size >= 30;
    for (int tick = 0; tick <= 10; ++tick)
    {
        if (tick % 5 != 0 && !minor_ticks)
            continue;
        // The eleven ticks run from 4 to 45 units. The middle one falls on 24.5, the same place as
        // the peak of the bell and the orange line, so these three numbers have to change
        // together.
        const qreal x = box.left() + 4 * u + tick * 4.1 * u;
        const qreal length = ((tick % 5 == 0) ? 6.5 : 3.5) * u;
        p.drawLine(QPointF(x, rule.top() + 0.5 * u), QPointF(x, rule.top() + length));
    }
    // Dash lengths are multiples of the pen's width, and the pen is widened for small icons, so
    // the line is drawn solid where the minor ticks are left out.
    p.setPen(QPen(Palette::orange, Stroke(1.6 * u, 1.0, pixels),
                  minor_ticks ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.left() + 24.5 * u, box.top() + 1 * u),
               QPointF(box.left() + 24.5 * u, box.top() + 31 * u));
}

// The program's icon: the mark on a blue tile. `pixels` is the size it is
// drawn for (0: any size).
void Draw_Window_Icon(QPainter& p, int pixels)
{
    // The margin leaves room for the widened outline: at 16 pixels the pen is 4 units wide and
    // reaches 2 units past the tile, to 0.5, still inside the grid.
    const QRectF tile(2.5, 2.5, 59, 59);
    p.setPen(Outline(Stroke(2.0, 1.0, pixels), Palette::blue_dark.darker(130)));
    p.setBrush(Vertical(Palette::blue, Palette::blue_dark, tile.top(), tile.bottom()));
    p.drawRoundedRect(tile, 11, 11);
    // The white under the bell is mostly transparent (alpha 70 of 255), so the tile's gradient
    // shows through.
    Bell_Over_Scale(p, QRectF(7.5, 11, 49, 43.5), pixels, QColor(255, 255, 255, 70),
                    Palette::yellow);
}

// The icon of a budget file: a sheet of paper with the program's mark on it.
void Draw_Budget_File_Icon(QPainter& p, int pixels)
{
    const QRectF r(9.5, 2.5, 45, 59);
    const qreal fold = 14;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    // The sheet has the shape that Page draws, but its pen goes through Stroke, so the outline
    // stays at least one pixel wide in small icons, where Page's fixed width would fade.
    p.setPen(Outline(Stroke(2.0, 1.0, pixels)));
    p.setBrush(Vertical(Palette::paper, Palette::paper_shade, r.top(), r.bottom()));
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(Palette::steel);
    p.drawPath(corner);

    Bell_Over_Scale(p, QRectF(14, 21, 36, 32), pixels, Palette::blue_light, Palette::blue_dark);
}

void Draw_Logo(QPainter& p)
{
    // the bell mark, then the name beside it
    QPainterPath bell = Bell(QRectF(3, 8, 28, 22));
    QPainterPath area = bell;
    area.lineTo(31, 30);
    area.lineTo(3, 30);
    area.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::blue_light);
    p.drawPath(area);
    p.setPen(Outline(2.2, Palette::blue_dark));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bell);
    p.setPen(Outline(1.6));
    p.drawLine(QPointF(2, 31), QPointF(32, 31));

    // Unlike the other drawings, this one depends on an installed font: without DejaVu Sans, Qt
    // picks a substitute and the lettering changes in shape and width.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    QPainterPath name;
    // The text becomes an outline that is filled like any other shape, hence no pen. The point
    // given is the left end of the baseline, and the font's pixel size counts in grid units.
    name.addText(QPointF(34, 24), font, QStringLiteral("Strovel"));
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::outline);
    p.drawPath(name);

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    QPainterPath version;
    // STROVEL_VERSION has to be defined as a string literal, since it is joined to the text before
    // it at compile time.
    version.addText(QPointF(35, 34), small, QStringLiteral("Editor " STROVEL_VERSION));
    p.setBrush(Palette::orange);
    p.drawPath(version);
}

struct TImage
{
    // Relative to the output folder; Write creates the subfolders in it.
    QString path;
    int width;
    int height;
    qreal grid; // the drawing's coordinate range along the width
    std::function<void(QPainter&)> draw;
};

QImage Render(const TImage& image)
{
    QImage canvas(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this the background would hold stray pixels.
    canvas.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the canvas before
        // the canvas is returned.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // One factor serves both axes, so shapes are not distorted: 256 pixels on a grid of 64
        // give 4. The height visible to the drawing follows from it, 40 units for the logo.
        const qreal scale = image.width / image.grid;
        painter.scale(scale, scale);
        image.draw(painter);
    }
    return canvas;
}

bool Write(const QString& folder, const TImage& image, QTextStream& err)
{
    const QImage canvas = Render(image);
    const QString file = folder + QLatin1Char('/') + image.path;
    // A failure is reported and returned but does not stop the program, so one run names every
    // file that could not be written.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !canvas.save(file, "PNG"))
    {
        err << "cannot write " << file << '\n';
        return false;
    }
    return true;
}

// The scalable icon: the same drawing as SVG, on the 64-unit grid.
bool Write_Svg(const QString& file, const QString& title, void (*draw)(QPainter&, int),
               QTextStream& err)
{
    QBuffer svg;
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(64, 64));
    generator.setViewBox(QRect(0, 0, 64, 64));
    generator.setTitle(title);
    {
        // The generator completes the document when painting ends, so this painter has to be gone
        // before the buffer is read below.
        QPainter painter(&generator);
        painter.setRenderHint(QPainter::Antialiasing);
        // Size 0 keeps the strokes at their nominal widths and draws all ticks.
        draw(painter, 0);
    }
    QFile out(file);
    // The flush brings out errors, such as a full disk, that a buffered write would not show yet.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !out.open(QIODevice::WriteOnly) ||
        out.write(svg.data()) != svg.data().size() || !out.flush())
    {
        err << "cannot write " << file << '\n';
        return false;
    }
    return true;
}

// The icons that the desktop's icon theme finds by name: the program's and the
// budget file type's, at the sizes that menus, panels and file managers ask
// for, and scalable.
bool Write_Theme_Icons(const QString& folder, QTextStream& err)
{
    struct TThemeIcon
    {
        // The theme's folder for the kind of icon, then the file name without its ending.
        const char* context_and_name;
        const char* title;
        void (*draw)(QPainter&, int);
    };
    const TThemeIcon icons[] = {
        {"apps/stroveleditor", "Strovel Editor", Draw_Window_Icon},
        {"mimetypes/application-x-strovel", "Strovel uncertainty budget", Draw_Budget_File_Icon},
    };
    const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    bool all_written = true;
    for (const TThemeIcon& icon : icons)
    {
        const QString name = QLatin1String(icon.context_and_name);
        for (const int size : sizes)
        {
            const auto draw = icon.draw;
            // The first arg() fills both places of %1, the second the name, which gives
            // hicolor/16x16/apps/stroveleditor.png for the first file. The lambda captures by
            // value, so it holds its own copies of the size and the function.
            const TImage image{QStringLiteral("hicolor/%1x%1/%2.png").arg(size).arg(name), size,
                               size, 64, [draw, size](QPainter& p) { draw(p, size); }};
            // Write stands on the left of && so that it runs even after an earlier failure; the
            // other way round, the first failure would skip the remaining files.
            all_written = Write(folder, image, err) && all_written;
        }
        all_written =
            Write_Svg(folder + QStringLiteral("/hicolor/scalable/") + name + QStringLiteral(".svg"),
                      QLatin1String(icon.title), icon.draw, err) &&
            all_written;
    }
    return all_written;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the logo is drawn, because Qt's fonts need a QGuiApplication. A machine
    // without a display needs a platform plugin such as offscreen.
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    if (argc != 2 && argc != 3)
    {
        err << "usage: strovel_images <resources folder> [contact sheet.png]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // In each of these rows the grid equals the width in pixels, so one unit of the drawing is one
    // pixel. The order is also that of the contact sheet, row by row.
    const TImage images[] = {
        {QStringLiteral("icons/stroveleditor.png"), 64, 64, 64,
         [](QPainter& p) { Draw_Window_Icon(p, 64); }},
        {QStringLiteral("images/logo.png"), 100, 40, 100, Draw_Logo},
        {QStringLiteral("actions/new.png"), 32, 32, 32, Draw_New},
        {QStringLiteral("actions/open.png"), 32, 32, 32, Draw_Open},
        {QStringLiteral("actions/save.png"), 32, 32, 32, Draw_Save},
        {QStringLiteral("actions/save_as.png"), 32, 32, 32, Draw_Save_As},
        {QStringLiteral("actions/components.png"), 32, 32, 32, Draw_Components},
        {QStringLiteral("actions/variables.png"), 32, 32, 32, Draw_Variables},
        {QStringLiteral("actions/group.png"), 32, 32, 32, Draw_Group},
        {QStringLiteral("actions/report.png"), 32, 32, 32, Draw_Report},
        {QStringLiteral("actions/log.png"), 32, 32, 32, Draw_Log},
        {QStringLiteral("actions/undo.png"), 32, 32, 32, Draw_Undo},
        {QStringLiteral("actions/redo.png"), 32, 32, 32, Draw_Redo},
        {QStringLiteral("gui/add.png"), 16, 16, 16, Draw_Add},
        {QStringLiteral("gui/edit.png"), 16, 16, 16, Draw_Edit},
        {QStringLiteral("gui/remove.png"), 16, 16, 16, Draw_Remove},
    };

    bool all_written = true;
    for (const TImage& image : images)
        all_written = Write(folder, image, err) && all_written;
    all_written = Write_Theme_Icons(folder, err) && all_written;
    if (argc == 3)
    {
        const int zoom = 4;
        const int cell = 100 * zoom + 8;
        // The sheet has four columns and four rows, exactly enough for the 16 images above. A
        // seventeenth would fall below the lower edge, so the number of rows has to grow with the
        // list.
        QImage sheet(cell * 4, (64 * zoom + 8) * 4, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(0xf0, 0xf0, 0xf0));
        QPainter painter(&sheet);
        int index = 0;
        for (const TImage& image : images)
        {
            const QImage picture = Render(image);
            // The index counts along the rows: 5 gives column 1, row 1, and with cells of 408 by
            // 264 pixels the corner (412, 268).
            const QPoint corner((index % 4) * cell + 4, (index / 4) * (64 * zoom + 8) + 4);
            // The finished pixels are enlarged, not the drawing, so the sheet shows how the edges
            // of the real icon came out.
            painter.drawImage(QRect(corner, picture.size() * zoom), picture);
            painter.drawImage(corner + QPoint(picture.width() * zoom + 4, 0), picture);
            ++index;
        }
        painter.end();
        all_written = sheet.save(QString::fromLocal8Bit(argv[2]), "PNG") && all_written;
    }
    return all_written ? 0 : 1;
}
