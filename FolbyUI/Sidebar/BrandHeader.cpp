/*
 * Builds the header as one horizontal row whose children paint themselves; the header only fixes
 * the height and the order, and passes the model on to the toggle button without keeping it.
 */
#include "FolbyUI/Sidebar/BrandHeader.h"

#include "FolbyUI/Kit/AppMark.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Sidebar/SidebarToggleButton.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// The application's mark at 24, lined up with the rows' tiles below it.
class Mark : public QWidget
{
public:
    Mark()
    {
        setFixedSize(24, 24);
        // Clicks on the mark fall through to the header under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppMark::paint(p, QPointF(0, 0), 24);
    }
};

} // namespace

BrandHeader::BrandHeader(AppModel &model, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"brandHeader"_s);
    setFixedHeight(30);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addWidget(new Mark);
    auto *name = new ThemedLabel(u"Folby"_s, Theme::text);
    name->setFont(Theme::roundedFont(15, QFont::Bold));
    row->addWidget(name);
    // The stretch takes the spare width and so pushes the button to the trailing end.
    row->addStretch(1);
    m_toggle = new SidebarToggleButton(model, false);
    row->addWidget(m_toggle);
}

} // namespace folby
