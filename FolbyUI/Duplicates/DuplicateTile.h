#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

#include <functional>

namespace folby {

class AppModel;

// One copy in a duplicate group: its picture with a "Keep" or "Extra" badge (the
// keeper with an accent border, an extra dimmed), its folder and "<size> · <date>".
// A click, or "Keep This One" in its menu, makes it the keeper; the rest of its menu is
// the one every file has.
class DuplicateTile : public QWidget
{
    Q_OBJECT
public:
    DuplicateTile(AppModel &model, FileItem file, bool isKeeper, std::function<void()> onChoose,
        QWidget *parent = nullptr);
    const FileItem &file() const { return m_file; }
    bool isKeeper() const { return m_isKeeper; }
    void choose() { m_onChoose(); }
    // "<size> · <date>": the creation date, else the modification date.
    static QString factsLine(const FileItem &file);
    QSize sizeHint() const override { return QSize(150, 104 + 6 + 15 + 6 + 14); }
    // The "Extra" badge's opaque fill: the danger colour's 13 % wash over the surface.
    static constexpr ThemeColor extraBadgeFill = ThemeColor::pair(0xFAE7E5, 0x3A2A27);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    AppModel &m_model;
    FileItem m_file;
    bool m_isKeeper;
    std::function<void()> m_onChoose;
};

} // namespace folby
