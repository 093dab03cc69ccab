#include "FolbyUI/Sidebar/BrandHeader.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Sidebar/SidebarToggleButton.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

class Mark : public QWidget
{
public:
    explicit Mark(qreal side)
    {
        setFixedSize(qCeil(side), qCeil(side));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        BrandHeader::paintMark(p, rect(), this);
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
    row->addWidget(new Mark(24));
    auto *name = new ThemedLabel(u"Folby"_s, Theme::text);
    name->setFont(Theme::roundedFont(15, QFont::Bold));
    row->addWidget(name);
    row->addStretch(1);
    m_toggle = new SidebarToggleButton(model, false);
    row->addWidget(m_toggle);
}

void BrandHeader::paintMark(QPainter &p, const QRectF &square, const QWidget *themeSource)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(square.width(), square.height());
    QPainterPath shape;
    shape.addRoundedRect(square, side * 0.28, side * 0.28);
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, QColor(0x2B, 0xD3, 0xAE));
    gradient.setColorAt(1, Theme::color(Theme::accentDeep, themeSource));
    p.fillPath(shape, gradient);
    const qreal glyph = side * 0.56;
    Symbols::paint(p, QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2,
        glyph, glyph), u"magnifyingglass"_s, Qt::white);
    p.restore();
}

} // namespace folby
