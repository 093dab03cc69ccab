/*
 * Shows the details of one file as a scrolling column of sections and keeps them current as the
 * file changes. setItem() stores the item and showItem() compares it with what each section shows,
 * updating widgets in place where it can and otherwise making a section anew and handing it to
 * place(). The file's text arrives later: loadText() asks the library, then has the text analysed,
 * and each answer calls showItem() again. m_textRound marks which file a request was made for, so
 * late answers for an earlier file are dropped. Click handlers that act on the file read m_item
 * when clicked, so reused buttons act on the current item.
 */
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
#include "FolbyUI/Kit/FutureResult.h"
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
    // Made without a parent, as are the labels below; the layout it is added to gives it one, and
    // with it an owner.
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
        // The half-pixel inset puts the middle of the one-pixel pen on the outermost pixels, so
        // the edge is neither blurred nor cut off.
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
    // The column takes the width of the viewport, and there is no horizontal scroll bar, so each
    // section has to wrap or elide to fit.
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
    // Takes up the spare height so that the sections stay at the top. place() inserts by counting
    // sections, which keeps this stretch last.
    m_layout->addStretch(1);
    setWidget(m_column);
    // The sections that need no text appear at once; loadText() adds the rest when it has an
    // answer.
    showItem();
    loadText();
}

// Switches to another file or takes in new data for the same one. With the same id the text, its
// analysis, the "Show all" state and the scroll position are kept; an equal item changes nothing.
void FileInspector::setItem(const FileItem &item)
{
    if (item == m_item)
        return;
    const bool another = item.id != m_item.id;
    m_item = item;
    if (another) {
        // Another file: its text is read afresh, and it is shown from the top.
        m_ocr.reset();
        m_analysis.reset();
        m_textLoaded = false;
        m_showAllText = false;
        m_textStale = true;
        // Has to come before loadText(), which notes the number for its request. If file A was
        // asked for in round 4 and this makes it 5, A's answer no longer matches and is ignored.
        ++m_textRound;
    }
    // Runs before the new text is asked for, so the old file's text is not left standing under the
    // new name.
    showItem();
    if (another) {
        verticalScrollBar()->setValue(0);
        loadText();
    }
}

// Reads the stored text of the current file, then its analysis, in two steps that may both end
// after the user has moved on. Without an id, or with an ocrState other than 1, there is nothing
// to ask for and loading counts as done.
void FileInspector::loadText()
{
    if (m_item.ocrState != 1 || !m_item.id) {
        m_textLoaded = true;
        return;
    }
    const qint64 id = *m_item.id;
    const quint64 round = m_textRound;
    whenFinished(this, m_model.engine().library().ocrText(id),
        [this, id, round](const QFuture<std::optional<QString>> &done) {
            if (round != m_textRound)
                return; // another file is shown now
            m_textLoaded = true;
            // result() may be called only when there is a result, so a cancelled or failed read
            // ends here. The log gets the file's id and the fact of the failure, and m_ocr stays
            // as it was.
            if (done.isCanceled() || done.resultCount() == 0) {
                rethrowInto(done, [id](const std::exception &) {
                    qCWarning(lcUi) << "inspector: reading the text of file" << id << "failed";
                });
                return;
            }
            m_ocr = done.result();
            m_textStale = true;
            if (hasText()) {
                QFuture<InspectorText::Analysis> work = InspectorText::analysis(id, *m_ocr);
                // An analysis that is ready goes straight into the showItem() below, so the text
                // section is built once. Otherwise the text shows first without chips or word
                // count, and the section is built again when they arrive.
                if (work.isFinished()) {
                    m_analysis = work.result();
                } else {
                    onResult(this, work, [this, round](const InspectorText::Analysis &result) {
                        if (round != m_textRound)
                            return;
                        m_analysis = result;
                        // The showItem() that ran in the meantime may have cleared the flag while
                        // building the section without an analysis; unless it is set again, that
                        // section would stay.
                        m_textStale = true;
                        showItem();
                    });
                }
            }
            showItem();
        });
}

// Lists the object names of the sections from top to bottom. Layout items without a widget, such
// as the stretch at the end, are passed over.
QStringList FileInspector::sectionNames() const
{
    QStringList names;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

// Puts a section into its slot, replaces the one there, or empties the slot when `made` is null.
// Sections keep the order of the Section values however late they are added, and handing in the
// widget already in place does nothing.
void FileInspector::place(Section section, QWidget *made)
{
    QWidget *&current = m_sections[section];
    if (current == made)
        return;
    if (current && made) {
        // replaceWidget() gives back the layout item of the old widget, which the caller owns; the
        // widget itself is let go further down.
        delete m_layout->replaceWidget(current, made);
    } else if (made) {
        // The index is the number of earlier sections present: with four before this one and two
        // of them absent, it goes in at 2.
        int index = 0;
        for (int i = 0; i < section; ++i)
            index += m_sections[i] ? 1 : 0;
        m_layout->insertWidget(index, made);
    } else {
        m_layout->removeWidget(current);
    }
    if (current) {
        // Let go later: a click on one of its buttons may have led here.
        current->hide();
        current->setParent(nullptr);
        current->deleteLater();
    }
    current = made;
}

namespace {

// Whether the rows have the same labels and kinds of value, so that only the values
// change; a row with a source is made again.
bool sameForm(const QList<InspectorFacts::Row> &a, const QList<InspectorFacts::Row> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].label != b[i].label || a[i].type != b[i].type
            || a[i].type == InspectorFacts::Row::Value::source)
            return false;
    return true;
}

// Joins the kinds found into one phrase, two of them giving "May contain: " and both titles with a
// comma between. The empty string for no kinds is what makes showItem() take the notice away.
QString sensitivePhrase(const FileItem &item)
{
    QStringList kinds;
    for (const SensitiveKind kind : item.sensitive())
        kinds << kind.shortTitle();
    return kinds.isEmpty() ? QString()
                           : QStringLiteral("May contain: ") + kinds.join(QStringLiteral(", "));
}

} // namespace

// Brings every section in line with m_item and the text at hand; it can be called again at any
// time. For each section it asks whether it should exist, and then whether what it shows is out of
// date. Leaving current sections alone keeps their widgets, and with them things like a selection
// or keyboard focus.
void FileInspector::showItem()
{
    if (!m_preview) {
        m_preview = new InspectorPreview(m_item);
        connect(m_preview, &InspectorPreview::clicked, this,
            [this] { m_model.setQuickLookURL(QUrl::fromLocalFile(m_item.path)); });
        place(preview, m_preview);
    } else {
        m_preview->setItem(m_item);
    }
    if (!m_name) {
        place(title, makeTitle());
    } else {
        m_name->setText(oneLine(m_item.displayName()));
        m_kindMark->setSymbol(InspectorFacts::kindSymbol(m_item));
        m_kindText->setText(InspectorFacts::kindLine(m_item));
    }
    // The row depends on the item just through its fourth button, which copies the text or
    // renames, so it is made again when hasText() changes and not for a new file.
    if (!m_sections[actions] || m_actionsForText != hasText())
        place(actions, makeActions());

    // The notice needs both a suggested name and nameState 1. The name last shown is remembered,
    // so the notice is remade for a different name and left alone for the same one.
    if (!(m_item.suggestedName && m_item.nameState == 1))
        place(suggested, nullptr);
    else if (!m_sections[suggested] || m_suggestedShown != *m_item.suggestedName)
        place(suggested, makeSuggestedNotice());
    const QString warning = sensitivePhrase(m_item);
    if (warning.isEmpty())
        place(sensitive, nullptr);
    else if (!m_sections[sensitive] || m_sensitiveShown != warning)
        place(sensitive, makeSensitiveNotice());

    const QList<InspectorFacts::Row> factRows = InspectorFacts::factsCard(m_item);
    if (!m_sections[facts] || !sameForm(factRows, m_factRows)) {
        place(facts, makeFacts(factRows));
    } else {
        // m_factValues runs parallel to the rows, which sameForm() has just found equal in number
        // and type, so index i means the same row in both. Source rows do not get this far.
        for (qsizetype i = 0; i < factRows.size(); ++i) {
            if (auto *value = qobject_cast<WrappingText *>(m_factValues[i])) {
                value->setText(factRows[i].value);
            } else if (auto *folder = qobject_cast<InspectorLink *>(m_factValues[i])) {
                folder->setText(factRows[i].value);
                folder->setAccessibleName(factRows[i].value);
                folder->setToolTip(m_item.dirPath);
            }
        }
    }
    // Stored after the comparison above, as the form to compare with next time.
    m_factRows = factRows;

    const QList<InspectorFacts::Row> moreRows = InspectorFacts::moreDetails(m_item);
    if (!m_sections[more] || !sameForm(moreRows, m_moreRows)) {
        place(more, makeMoreDetails(moreRows));
    } else {
        for (qsizetype i = 0; i < moreRows.size(); ++i)
            if (auto *value = qobject_cast<WrappingText *>(m_moreValues[i]))
                value->setText(moreRows[i].value);
        // The path is not among the rows, so it is updated by itself.
        m_path->setText(InspectorFacts::tildePath(m_item.path, InspectorFacts::home()));
    }
    m_moreRows = moreRows;

    if (!hasText())
        place(text, nullptr);
    else if (!m_sections[text] || m_textStale)
        place(text, makeTextSection());
}

// Builds the name and the line with the file's kind. It fills m_name, m_kindMark and m_kindText,
// which showItem() then updates in place; a set m_name is also its sign that the title has been
// made.
QWidget *FileInspector::makeTitle()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("inspectorTitle"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // Three lines at most, wrapping inside a long name; a line break in the name reads
    // as a space, as in the grid and the list. The name itself is what a selection copies.
    m_name = new WrappingText(oneLine(m_item.displayName()), Theme::text);
    m_name->setFont(Theme::roundedFont(15, QFont::DemiBold));
    m_name->setObjectName(QStringLiteral("inspectorName"));
    m_name->setMaximumLines(3);
    m_name->setSelectable(true);
    column->addWidget(m_name);
    auto *kind = new QHBoxLayout;
    kind->setSpacing(5);
    m_kindMark = mark(InspectorFacts::kindSymbol(m_item), Theme::textSecondary, 10.5);
    kind->addWidget(m_kindMark);
    m_kindText
        = label(InspectorFacts::kindLine(m_item), Theme::textSecondary, Theme::plainFont(12));
    m_kindText->setObjectName(QStringLiteral("inspectorKind"));
    kind->addWidget(m_kindText, 1);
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
    // Adds one button to the row. The equal stretch of 1 shares the width evenly among the four.
    auto add = [&](const QString &symbol, const QString &title, const QString &name,
                   std::function<void()> action) {
        auto *button = new RoundAction(symbol, title, std::move(action));
        button->setObjectName(name);
        layout->addWidget(button, 1);
        return button;
    };
    add(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open"),
        QStringLiteral("inspectorOpen"), [this] { SharedFileActions::openFiles({ m_item }); });
    add(QStringLiteral("folder"), QStringLiteral("Files"), QStringLiteral("inspectorReveal"),
        [this] { SharedFileActions::revealInFiles({ m_item }); });
    // Gets no action here because its handler needs the button itself: the share call is given the
    // middle of the button's lower edge in screen coordinates, (30, 50) from its corner for a
    // button of 60 × 50.
    RoundAction *share = add(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share"),
        QStringLiteral("inspectorShare"), nullptr);
    connect(share, &QAbstractButton::clicked, this, [this, share] {
        SharedFileActions::share(
            { m_item }, this, share->mapToGlobal(QPoint(share->width() / 2, share->height())));
    });
    // Remembers which fourth button was chosen, for showItem() to compare with hasText().
    m_actionsForText = hasText();
    if (m_actionsForText) {
        add(QStringLiteral("text.viewfinder"), QStringLiteral("Copy Text"),
            QStringLiteral("inspectorCopyText"), [this] { CopyText::run({ m_item }, m_model); });
    } else {
        add(QStringLiteral("pencil"), QStringLiteral("Rename"), QStringLiteral("inspectorRename"),
            [this] { m_model.setRenameTarget(m_item); });
    }
    return row;
}

// Builds the offer of a better name. The item must have a suggested name, which showItem() checks
// first, as the optional is read here without a test.
QWidget *FileInspector::makeSuggestedNotice()
{
    auto *notice = new InspectorNotice(Theme::accentSoft, 0.55, 10);
    notice->setObjectName(QStringLiteral("suggestedNameNotice"));
    notice->row()->addWidget(mark(QStringLiteral("character.cursor.ibeam"), Theme::accent, 12));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(label(QStringLiteral("Suggested name"), Theme::textTertiary,
        Theme::plainFont(10.5, QFont::Medium)));
    m_suggestedShown = *m_item.suggestedName;
    auto *name = new WrappingText(m_suggestedShown, Theme::text);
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
        // Tested again at the click, because the item may have been replaced since the button was
        // made.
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
    // Kept so that showItem() can tell a changed warning from the same one.
    m_sensitiveShown = sensitivePhrase(m_item);
    auto *text = label(m_sensitiveShown, Theme::text, Theme::plainFont(12, QFont::Medium));
    text->setObjectName(QStringLiteral("sensitiveText"));
    text->setWordWrap(true);
    notice->row()->addWidget(text, 1);
    return notice;
}

// Makes the link that shows the file's folder. It elides on the left, so the end of the path, the
// folder nearest the file, stays readable, and the tooltip has the full path.
QWidget *FileInspector::folderButton()
{
    auto *button = new InspectorLink(QStringLiteral("folder"),
        InspectorFacts::folderPhrase(m_item.dirPath, InspectorFacts::home()), Qt::ElideLeft);
    button->setObjectName(QStringLiteral("inspectorFolder"));
    button->setToolTip(m_item.dirPath);
    connect(button, &QAbstractButton::clicked, this,
        [this] { SharedFileActions::revealInFiles({ m_item }); });
    return button;
}

// Shows where the file came from: a monogram, then a link if sourceLink() yields a URL, or else
// the name as selectable text. A missing kind counts as "web" and a missing name as empty.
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
        // The URL is copied into the handler and does not follow m_item. A changed source
        // therefore needs a new button, which sameForm() ensures by refusing rows with a source.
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

// Builds the card with one row per fact and collects the value widgets for showItem() to update
// later.
QWidget *FileInspector::makeFacts(const QList<InspectorFacts::Row> &rows)
{
    auto *card = new FactsSurface;
    card->setObjectName(QStringLiteral("factsCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    m_factValues.clear();
    for (const InspectorFacts::Row &row : rows) {
        FactRow *fact = nullptr;
        // Each type has to create a row, since `fact` is used right after the switch; a new type
        // needs its own case here.
        switch (row.type) {
        case InspectorFacts::Row::Value::text:
            fact = new FactRow(row.label, row.value);
            break;
        case InspectorFacts::Row::Value::folder:
            fact = new FactRow(row.label, folderButton());
            break;
        case InspectorFacts::Row::Value::source:
            fact = new FactRow(row.label, sourceValue());
            break;
        }
        // Appended for every type, including those not updated in place, so that the positions
        // match the rows.
        m_factValues.append(fact->value());
        column->addWidget(fact);
    }
    return card;
}

// Builds the collapsible details: the rows, all with text values, and below them the path in a
// monospaced font. Whether it is open comes from the settings, so a rebuilt section looks as the
// user left it.
QWidget *FileInspector::makeMoreDetails(const QList<InspectorFacts::Row> &rows)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_moreValues.clear();
    for (const InspectorFacts::Row &row : rows) {
        auto *fact = new FactRow(row.label, row.value);
        m_moreValues.append(fact->value());
        column->addWidget(fact);
    }
    auto *pathBlock = new QVBoxLayout;
    pathBlock->setContentsMargins(0, 8, 0, 8);
    pathBlock->setSpacing(3);
    pathBlock->addWidget(
        label(QStringLiteral("Path"), Theme::textSecondary, Theme::plainFont(11.5)));
    QFont mono = Theme::plainFont(11);
    mono.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
    mono.setStyleHint(QFont::Monospace);
    // Four lines at most, broken wherever the column ends (a path has few spaces).
    m_path = new WrappingText(
        InspectorFacts::tildePath(m_item.path, InspectorFacts::home()), Theme::textSecondary);
    m_path->setFont(mono);
    m_path->setObjectName(QStringLiteral("inspectorPath"));
    m_path->setMaximumLines(4);
    m_path->setSelectable(true);
    pathBlock->addWidget(m_path);
    column->addLayout(pathBlock);
    auto *section = new DisclosureSection(
        QStringLiteral("More details"), m_model.settings(), moreOpenKey, content);
    section->setObjectName(QStringLiteral("moreDetails"));
    section->header()->setObjectName(QStringLiteral("moreDetailsHeader"));
    return section;
}

// Builds the section with the file's text: chips for detected values, the excerpt and its buttons.
// m_ocr must hold a text, which showItem() makes sure of through hasText(). It works without an
// analysis too, leaving out the chips, the "Show all" button and the word count.
QWidget *FileInspector::makeTextSection()
{
    m_textStale = false;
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
    // The expanded state lives in the inspector and not in the excerpt, so it survives when the
    // section is built again for a late analysis.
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
        // Toggles the existing widgets and leaves m_textStale alone, so the section is not rebuilt
        // under the user's click. The two labels differ in length, hence the call to
        // updateGeometry().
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
