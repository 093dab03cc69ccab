#include "FolbyUI/Inspector/FileInspector.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Desktop/FileOpener.h"
#include "FolbyUI/Inspector/ChipButton.h"
#include "FolbyUI/Inspector/DisclosureSection.h"
#include "FolbyUI/Inspector/FactRow.h"
#include "FolbyUI/Inspector/InspectorLink.h"
#include "FolbyUI/Inspector/InspectorNotice.h"
#include "FolbyUI/Inspector/InspectorPreview.h"
#include "FolbyUI/Inspector/RoundAction.h"
#include "FolbyUI/Inspector/TextExcerpt.h"
#include "FolbyUI/Kit/CardBackground.h"
#include "FolbyUI/Kit/FlowLayout.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SourceMonogram.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Kit/WrappingText.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/CopyText.h"
#include "FolbyUI/Model/SharedFileActions.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace folby {

namespace {

// A symbol one pixel in from the edges of its box, lined up with the text beside it.
SymbolGlyph *mark(const QString &symbol, ThemeColor color, qreal side)
{
    auto *glyph = new SymbolGlyph(symbol, side, color);
    glyph->setMargin(1);
    return glyph;
}

// Paints the facts card's rounded, surface-filled background and its one-pixel edge.
class FactsSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Theme::color(Theme::surface, this));
        p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

ThemedLabel *label(const QString &text, ThemeColor color, const QFont &font)
{
    auto *l = new ThemedLabel(text, color);
    l->setFont(font);
    return l;
}

} // namespace

FileInspector::FileInspector(AppModel &model, const FileItem &item, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_item(item)
{
    setObjectName(QStringLiteral("fileInspector"));
    setAccessibleName(QStringLiteral("File details"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("inspectorColumn"));
    m_column->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(18, 18, 18, 18);
    m_layout->setSpacing(18);
    setWidget(m_column);
    rebuild();
    loadText();
}

void FileInspector::setItem(const FileItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    rebuild();
}

void FileInspector::loadText()
{
    if (m_item.ocrState != 1 || !m_item.id) {
        m_textLoaded = true;
        return;
    }
    const qint64 id = *m_item.id;
    m_model.engine()
        .library()
        .ocrText(id)
        .then(this,
            [this, id](const std::optional<QString> &text) {
                m_ocr = text;
                m_textLoaded = true;
                if (hasText()) {
                    QFuture<InspectorText::Analysis> work = InspectorText::analysis(id, *m_ocr);
                    if (work.isFinished()) {
                        m_analysis = work.result();
                    } else {
                        work.then(this, [this](const InspectorText::Analysis &result) {
                            m_analysis = result;
                            rebuild();
                            emit analysed();
                        });
                    }
                }
                rebuild();
                if (m_analysis)
                    emit analysed();
            })
        .onFailed(this, [this, id] {
            qCWarning(lcUi) << "inspector: reading the text of file" << id << "failed";
            m_textLoaded = true;
        });
}

QStringList FileInspector::sectionNames() const
{
    QStringList names;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

void FileInspector::rebuild()
{
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    while (QLayoutItem *child = m_layout->takeAt(0)) {
        if (QWidget *w = child->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete child;
    }
    m_preview = new InspectorPreview(m_item);
    connect(m_preview, &InspectorPreview::clicked, this,
        [this] { m_model.setQuickLookURL(QUrl::fromLocalFile(m_item.path)); });
    m_layout->addWidget(m_preview);
    m_layout->addWidget(makeTitle());
    m_layout->addWidget(makeActions());
    if (m_item.suggestedName && m_item.nameState == 1)
        m_layout->addWidget(makeSuggestedNotice());
    if (!m_item.sensitive().isEmpty())
        m_layout->addWidget(makeSensitiveNotice());
    m_layout->addWidget(makeFacts());
    m_layout->addWidget(makeMoreDetails());
    if (hasText())
        m_layout->addWidget(makeTextSection());
    m_layout->addStretch(1);
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scroll);
}

QWidget *FileInspector::makeTitle()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("inspectorTitle"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // Three lines at most, wrapping inside a long name; a line break in the name reads
    // as a space, as in the grid and the list.
    auto *name = new WrappingText(oneLine(m_item.displayName()), Theme::text);
    name->setFont(Theme::roundedFont(15, QFont::DemiBold));
    name->setObjectName(QStringLiteral("inspectorName"));
    name->setMaximumLines(3);
    name->setSelectable(true);
    column->addWidget(name);
    auto *kind = new QHBoxLayout;
    kind->setSpacing(5);
    kind->addWidget(mark(InspectorFacts::kindSymbol(m_item), Theme::textSecondary, 10.5));
    auto *kindText
        = label(InspectorFacts::kindLine(m_item), Theme::textSecondary, Theme::plainFont(12));
    kindText->setObjectName(QStringLiteral("inspectorKind"));
    kind->addWidget(kindText, 1);
    column->addLayout(kind);
    return block;
}

QWidget *FileInspector::makeActions()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("inspectorActions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto add = [&](const QString &symbol, const QString &title, const QString &name,
                   std::function<void()> action) {
        auto *button = new RoundAction(symbol, title, std::move(action));
        button->setObjectName(name);
        layout->addWidget(button, 1);
        return button;
    };
    add(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open"),
        QStringLiteral("inspectorOpen"),
        [item = m_item] { SharedFileActions::openFiles({ item }); });
    add(QStringLiteral("folder"), QStringLiteral("Files"), QStringLiteral("inspectorReveal"),
        [item = m_item] { SharedFileActions::revealInFiles({ item }); });
    RoundAction *share = add(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share"),
        QStringLiteral("inspectorShare"), nullptr);
    connect(share, &QAbstractButton::clicked, this, [this, share] {
        SharedFileActions::share(
            { m_item }, this, share->mapToGlobal(QPoint(share->width() / 2, share->height())));
    });
    if (hasText()) {
        add(QStringLiteral("text.viewfinder"), QStringLiteral("Copy Text"),
            QStringLiteral("inspectorCopyText"), [this] { CopyText::run({ m_item }, m_model); });
    } else {
        add(QStringLiteral("pencil"), QStringLiteral("Rename"), QStringLiteral("inspectorRename"),
            [this] { m_model.setRenameTarget(m_item); });
    }
    return row;
}

QWidget *FileInspector::makeSuggestedNotice()
{
    auto *notice = new InspectorNotice(Theme::accentSoft, 0.55, 10);
    notice->setObjectName(QStringLiteral("suggestedNameNotice"));
    notice->row()->addWidget(mark(QStringLiteral("character.cursor.ibeam"), Theme::accent, 12));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label(QStringLiteral("Suggested name"), Theme::textTertiary,
        Theme::plainFont(10.5, QFont::Medium)));
    auto *name = new WrappingText(*m_item.suggestedName, Theme::text);
    name->setFont(Theme::plainFont(12.5, QFont::Medium));
    name->setObjectName(QStringLiteral("suggestedName"));
    name->setMaximumLines(2);
    texts->addWidget(name);
    notice->row()->addLayout(texts, 1);
    notice->row()->addSpacing(6);
    auto *use = KitButton::primary(QStringLiteral("Use"), Theme::accent, false);
    use->setObjectName(QStringLiteral("useSuggestedName"));
    use->setAccessibleName(QStringLiteral("Use suggested name"));
    connect(use, &QAbstractButton::clicked, this, [this] {
        if (m_item.suggestedName)
            m_model.applyNames({ { m_item, *m_item.suggestedName } });
    });
    notice->row()->addWidget(use);
    return notice;
}

QWidget *FileInspector::makeSensitiveNotice()
{
    auto *notice = new InspectorNotice(Theme::warning, 0.1, 8);
    notice->setObjectName(QStringLiteral("sensitiveNotice"));
    notice->row()->addWidget(mark(QStringLiteral("lock.shield"), Theme::warning, 13));
    QStringList kinds;
    for (const SensitiveKind kind : m_item.sensitive())
        kinds << kind.shortTitle();
    auto *text = label(QStringLiteral("May contain: ") + kinds.join(QStringLiteral(", ")),
        Theme::text, Theme::plainFont(12, QFont::Medium));
    text->setObjectName(QStringLiteral("sensitiveText"));
    text->setWordWrap(true);
    notice->row()->addWidget(text, 1);
    return notice;
}

QWidget *FileInspector::folderButton()
{
    auto *button = new InspectorLink(QStringLiteral("folder"),
        InspectorFacts::folderPhrase(m_item.dirPath, InspectorFacts::home()), Qt::ElideLeft);
    button->setObjectName(QStringLiteral("inspectorFolder"));
    button->setToolTip(m_item.dirPath);
    connect(button, &QAbstractButton::clicked, this,
        [item = m_item] { SharedFileActions::revealInFiles({ item }); });
    return button;
}

QWidget *FileInspector::sourceValue()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("inspectorSource"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QString name = m_item.sourceName.value_or(QString());
    row->addWidget(new SourceMonogram(m_item.sourceKind.value_or(QStringLiteral("web")), name, 18));
    if (const std::optional<QUrl> link = InspectorFacts::sourceLink(m_item.sourceURL)) {
        auto *button = new InspectorLink(QString(), name, Qt::ElideRight);
        button->setObjectName(QStringLiteral("sourceLink"));
        button->setToolTip(link->toDisplayString());
        connect(button, &QAbstractButton::clicked, this, [url = *link] { FileOpener::open(url); });
        row->addWidget(button);
    } else {
        auto *text = label(name, Theme::text, Theme::plainFont(12));
        text->setObjectName(QStringLiteral("sourceName"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text);
    }
    return box;
}

QWidget *FileInspector::makeFacts()
{
    auto *card = new FactsSurface;
    card->setObjectName(QStringLiteral("factsCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    for (const InspectorFacts::Row &row : InspectorFacts::factsCard(m_item)) {
        switch (row.type) {
        case InspectorFacts::Row::Value::text:
            column->addWidget(new FactRow(row.label, row.value));
            break;
        case InspectorFacts::Row::Value::folder:
            column->addWidget(new FactRow(row.label, folderButton()));
            break;
        case InspectorFacts::Row::Value::source:
            column->addWidget(new FactRow(row.label, sourceValue()));
            break;
        }
    }
    return card;
}

QWidget *FileInspector::makeMoreDetails()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const InspectorFacts::Row &row : InspectorFacts::moreDetails(m_item))
        column->addWidget(new FactRow(row.label, row.value));
    auto *pathBlock = new QVBoxLayout;
    pathBlock->setContentsMargins(0, 8, 0, 8);
    pathBlock->setSpacing(3);
    pathBlock->addWidget(
        label(QStringLiteral("Path"), Theme::textSecondary, Theme::plainFont(11.5)));
    QFont mono = Theme::plainFont(11);
    mono.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
    mono.setStyleHint(QFont::Monospace);
    // Four lines at most, broken wherever the column ends (a path has few spaces).
    auto *path = new WrappingText(
        InspectorFacts::tildePath(m_item.path, InspectorFacts::home()), Theme::textSecondary);
    path->setFont(mono);
    path->setObjectName(QStringLiteral("inspectorPath"));
    path->setMaximumLines(4);
    path->setSelectable(true);
    pathBlock->addWidget(path);
    column->addLayout(pathBlock);
    auto *section = new DisclosureSection(
        QStringLiteral("More details"), m_model.settings(), moreOpenKey, content);
    section->setObjectName(QStringLiteral("moreDetails"));
    section->header()->setObjectName(QStringLiteral("moreDetailsHeader"));
    return section;
}

QWidget *FileInspector::makeTextSection()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(10);
    if (m_analysis && !m_analysis->chips.isEmpty()) {
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("detectedChips"));
        auto *flow = new FlowLayout(6, chips);
        for (const DetectedChips &chip : m_analysis->chips)
            flow->addWidget(new ChipButton(chip));
        column->addWidget(chips);
    }
    auto *excerpt = new TextExcerpt(*m_ocr, InspectorText::shortLines);
    excerpt->setExpanded(m_showAllText);
    column->addWidget(excerpt);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *copy = KitButton::quiet(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("copyText"));
    copy->setSymbol(QStringLiteral("doc.on.doc"));
    copy->setAccessibleName(QStringLiteral("Copy"));
    connect(copy, &QAbstractButton::clicked, this, [this] { CopyText::run({ m_item }, m_model); });
    buttons->addWidget(copy);
    if (m_analysis && m_analysis->isLong) {
        auto *more = KitButton::quiet(
            m_showAllText ? QStringLiteral("Show less") : QStringLiteral("Show all"));
        more->setObjectName(QStringLiteral("showAllText"));
        more->setAccessibleName(more->text());
        connect(more, &QAbstractButton::clicked, this, [this, more, excerpt] {
            m_showAllText = !m_showAllText;
            more->setText(m_showAllText ? QStringLiteral("Show less") : QStringLiteral("Show all"));
            more->setAccessibleName(more->text());
            more->updateGeometry();
            excerpt->setExpanded(m_showAllText);
        });
        buttons->addWidget(more);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto *section = new DisclosureSection(
        QStringLiteral("Text in this file"), m_model.settings(), textOpenKey, content);
    section->setObjectName(QStringLiteral("textSection"));
    section->header()->setObjectName(QStringLiteral("textSectionHeader"));
    section->header()->setSubtitle(
        m_analysis ? InspectorText::wordCountPhrase(m_analysis->words) : QString());
    return section;
}

} // namespace folby
