/*
 * Shows a command field over a body that follows the controller's state: examples, a hint, an
 * error or a plan preview. Typed text goes to the controller, and its textChanged and planChanged
 * signals come back to syncBody(), which builds the body anew. Return and the preview's callback
 * both call the controller's run(), and its closeRequested accepts the dialog. The controller
 * holds the text and the plan; the dialog keeps just the widgets that show them.
 */
#include "FolbyUI/Palette/CommandPalette.h"

#include "FolbyUI/Kit/Divider.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/Keycap.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Palette/CommandPaletteController.h"
#include "FolbyUI/Palette/PlanPreview.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// One example command: its verb's symbol and its text, on a hover highlight.
class ExampleRow : public QAbstractButton
{
public:
    ExampleRow(const CommandPaletteController::Example &example, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(example.symbol)
    {
        setText(example.text);
        setAccessibleName(example.text);
        setObjectName(QStringLiteral("example"));
        setFont(Theme::plainFont(13));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // A click leaves the keyboard in the field; Tab still reaches the row.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // The width is 10 at the left, an 18 column for the symbol, a gap of 10, the text, and 10
        // at the right. paintEvent() repeats these numbers: the text starts at 38 and gets the
        // width less 48, so a change here needs the same change there.
        return QSize(10 + 18 + 10 + fm.horizontalAdvance(text()) + 10, fm.height() + 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The row paints itself completely, with no focus frame from a style, so this highlight is
        // also what shows where the keyboard is.
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::fill.withOpacity(0.9), this));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const int h = height();
        // The 14 symbol sits in the middle of its 18 column, hence the 2 added to the left edge.
        Symbols::paint(
            p, QRectF(10 + 2, (h - 14) / 2.0, 14, 14), m_symbol, Theme::color(Theme::accent, this));
        p.setPen(Theme::color(Theme::text, this));
        p.setFont(font());
        p.drawText(
            QRect(10 + 18 + 10, 0, width() - 48, h), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    void enterEvent(QEnterEvent *e) override
    {
        // The highlight depends on underMouse() at paint time, so the row has to be painted again
        // when the pointer enters or leaves.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString m_symbol;
};

} // namespace

CommandPalette::CommandPalette(AppModel &model, QWidget *parent)
    : QDialog(parent)
    , m_controller(new CommandPaletteController(model, this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setWindowTitle(QStringLiteral("Do It"));
    setAccessibleName(QStringLiteral("Do It"));
    setFixedSize(640, 440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(12);
    header->addWidget(new IconBadge(QStringLiteral("wand.and.stars"), Theme::accent, 30));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("commandField"));
    m_field->setAccessibleName(QStringLiteral("Command"));
    m_field->setPlaceholderText(QStringLiteral("Tell Folby what to do\u2026"));
    m_field->setFrame(false);
    m_field->setFont(Theme::roundedFont(19, QFont::Medium));
    // A transparent base lets the background that the dialog paints show through the field.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    header->addWidget(m_field, 1);
    header->addWidget(new Keycap(QStringLiteral("esc")));
    column->addLayout(header);
    column->addWidget(new Divider);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("paletteBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(18, 18, 18, 18);
    column->addWidget(m_body);
    // The stretch takes the height the body doesn't need, so the body stays right under the
    // divider.
    column->addStretch(1);

    connect(m_field, &QLineEdit::textChanged, m_controller, &CommandPaletteController::setText);
    connect(m_controller, &CommandPaletteController::textChanged, this, [this] {
        // The text can start in the field or, through an example row, in the controller. When it
        // was typed, both are already equal, and setting it again would move the cursor to the end
        // and clear the undo history in the middle of typing.
        if (m_field->text() != m_controller->text())
            m_field->setText(m_controller->text());
        syncBody();
    });
    // The plan can change while the text stays the same, so the body follows this signal too.
    connect(m_controller, &CommandPaletteController::planChanged, this, &CommandPalette::syncBody);
    connect(m_field, &QLineEdit::returnPressed, m_controller, &CommandPaletteController::run);
    connect(m_controller, &CommandPaletteController::closeRequested, this, &QDialog::accept);
    // No signal has come yet, so the first body is filled in by hand.
    syncBody();
}

void CommandPalette::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The field takes the keyboard each time the dialog is shown, so typing can start at once.
    m_field->setFocus(Qt::OtherFocusReason);
}

// Replaces the body with one built for the controller's current state. It rebuilds even when the
// kind of body stays the same, because the error text or the plan may differ.
void CommandPalette::syncBody()
{
    const CommandPaletteController::Body body = m_controller->body();
    if (m_bodyContent) {
        // The old content leaves the layout at once, so it takes no room beside the new one, but
        // is deleted later: this call can come from a click on an example row inside it, whose
        // handler is still running.
        m_bodyLayout->removeWidget(m_bodyContent);
        m_bodyContent->deleteLater();
        m_bodyContent = nullptr;
    }
    // The preview goes with the content that held it, so its pointer is cleared as well and is set
    // again only for the preview body.
    m_preview = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    switch (body) {
    case CommandPaletteController::Body::examples: {
        content->setObjectName(QStringLiteral("paletteExamples"));
        column->setSpacing(10);
        auto *label = new ThemedLabel(QStringLiteral("Try"), Theme::textTertiary);
        label->setFont(Theme::plainFont(11.5, QFont::DemiBold));
        column->addWidget(label);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (const CommandPaletteController::Example &example :
            CommandPaletteController::examples()) {
            auto *row = new ExampleRow(example);
            // The handler runs long after the loop, so it takes a copy of the text and not the
            // loop's reference.
            const QString text = example.text;
            connect(row, &QAbstractButton::clicked, this, [this, text] {
                // The rows go with the examples: the field takes the keyboard before that.
                m_field->setFocus(Qt::OtherFocusReason);
                // When the controller reports the change, the field takes the text and syncBody()
                // drops this row along with the other examples.
                m_controller->setText(text);
            });
            rows->addWidget(row);
        }
        column->addLayout(rows);
        break;
    }
    case CommandPaletteController::Body::hint: {
        content->setObjectName(QStringLiteral("paletteHint"));
        column->setSpacing(6);
        auto *title = new ThemedLabel(QStringLiteral("Start with an action"), Theme::text);
        title->setFont(Theme::plainFont(13, QFont::DemiBold));
        column->addWidget(title);
        auto *detail = new ThemedLabel(
            QStringLiteral("Move, Trash, Zip, Rename or Show, then which files, e.g. "
                           "\u201czip screenshots from yesterday\u201d."),
            Theme::textSecondary);
        detail->setFont(Theme::plainFont(12.5));
        detail->setWordWrap(true);
        column->addWidget(detail);
        break;
    }
    case CommandPaletteController::Body::error: {
        content->setObjectName(QStringLiteral("paletteError"));
        column->setSpacing(6);
        auto *title = new ThemedLabel(QStringLiteral("Couldn’t plan this"), Theme::text);
        title->setFont(Theme::plainFont(13, QFont::DemiBold));
        column->addWidget(title);
        // Without an error message the detail line is blank.
        auto *detail
            = new ThemedLabel(m_controller->error().value_or(QString()), Theme::textSecondary);
        detail->setObjectName(QStringLiteral("paletteErrorDetail"));
        detail->setFont(Theme::plainFont(12.5));
        detail->setWordWrap(true);
        column->addWidget(detail);
        break;
    }
    case CommandPaletteController::Body::preview:
        // The plan is dereferenced unchecked, so the controller must report the preview body only
        // while it has a plan. The callback may hold this dialog, since the preview sits inside it
        // and is destroyed with it.
        m_preview = new PlanPreview(
            *m_controller->plan(), m_controller->total(), [this] { m_controller->run(); });
        column->addWidget(m_preview);
        break;
    }
    m_bodyLayout->addWidget(content);
    // Kept so that the next call knows what to remove.
    m_bodyContent = content;
}

void CommandPalette::paintEvent(QPaintEvent *)
{
    // The override replaces the dialog's own painting, so it must cover the whole area. The colour
    // is looked up at each paint, so a repaint after a theme change picks up the new one.
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
