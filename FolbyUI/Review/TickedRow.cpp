/*
 * Builds the shared frame of a list row: the constructor lays out tick and thumbnail, and a
 * subclass then adds its columns and calls addDate.
 */
#include "FolbyUI/Review/TickedRow.h"

#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FileThumb.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QUrl>

namespace folby {

TickedRow::TickedRow(AppModel &model, const FileItem &item, const QString &tickName,
    QSize thumbSize, qreal thumbRadius, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(8, 6, 8, 6);
    m_row->setSpacing(12);

    m_tick = new QCheckBox;
    m_tick->setObjectName(QStringLiteral("tick"));
    m_tick->setAccessibleName(tickName);
    // onChecked is read at each toggle, so a list may assign it after construction; calling it
    // while empty would throw.
    connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
        if (onChecked)
            onChecked(on);
    });
    m_row->addWidget(m_tick);

    auto *thumb = new FileThumb(item, thumbSize, thumbRadius);
    thumb->setObjectName(QStringLiteral("thumbnail"));
    // The closure owns a copy of the path but only a reference to the model, which must outlive
    // this row.
    const QString path = item.path;
    thumb->onClick = [&model, path] { model.setQuickLookURL(QUrl::fromLocalFile(path)); };
    m_row->addWidget(thumb);
}

void TickedRow::addDate()
{
    auto *date = new ElidedLabel(
        dayPhrase(m_item.effectiveAddedAt()), Theme::textTertiary, Qt::ElideRight);
    date->setObjectName(QStringLiteral("date"));
    date->setFont(Theme::plainFont(11));
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One fixed width lines the dates up from row to row.
    date->setFixedWidth(92);
    m_row->addWidget(date);
}

void TickedRow::setChecked(bool on)
{
    if (m_tick->isChecked() == on)
        return;
    // Without the blocker, setChecked would emit toggled and run onChecked.
    const QSignalBlocker block(m_tick);
    m_tick->setChecked(on);
}

} // namespace folby
