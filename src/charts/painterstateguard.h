#ifndef STROVEL_PAINTERSTATEGUARD_H
#define STROVEL_PAINTERSTATEGUARD_H

#include <QPainter>

// Saves the painter's state (pen, brush, font, clip, transform, hints) and
// restores it when the guard goes out of scope, so that no return path leaves
// a clip or a rotation behind for whoever draws next.
class TPainterStateGuard
{
public:
    explicit TPainterStateGuard(QPainter& guarded) : painter(guarded) { painter.save(); }
    ~TPainterStateGuard() { painter.restore(); }
    TPainterStateGuard(const TPainterStateGuard&) = delete;
    TPainterStateGuard& operator=(const TPainterStateGuard&) = delete;

private:
    QPainter& painter;
};

#endif
