/*
 * Drives the kit's widgets with synthetic keys and clicks and reads back what a user would meet:
 * text, focus, colours, font metrics, window sizes and rendered pixels. The filter box tests share
 * a fixture that shows and focuses a fresh box, while the style and dialog tests build what they
 * need locally. Most of them install the style or load the fonts first, because the sizes,
 * variants and faces they measure come from there. Dialogs are either shown directly and sent
 * keys, or opened through the asking functions, with scripted handlers registered beforehand to
 * answer them.
 */
#include "kit/components.h"
#include "kit/style.h"
#include "support/demo_farm_fixture.h"
#include "support/question_answers.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLineEdit>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ht {
namespace {

// Gives each test its own filter box inside a shown window with the focus in the field, so keys
// can be sent straight to the edit.
class FilterBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        host.resize(272, 60);
        box = new FilterBox({}, &host);
        box->resize(272, 50);
        host.show();
        // A fatal failure in SetUp makes the framework skip the test body, so no test types into a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        box->edit()->setFocus();
    }

    QWidget host;
    // Owned by host as its Qt parent and destroyed with it, so it must not be deleted here.
    FilterBox* box = nullptr;
};

TEST_F(FilterBoxTest, ClearButtonFollowsTheText)
{
    // Created before the first key, so the count further down covers every keystroke: one for "g"
    // and two for "ra" make 3.
    QSignalSpy changes(box, &FilterBox::changed);
    EXPECT_EQ(box->edit()->placeholderText(), QStringLiteral("Filter…"));
    // isHidden() reads the button's own hidden flag, so the answer does not depend on whether the
    // parent window is on screen.
    EXPECT_TRUE(box->clearButton()->isHidden());
    QTest::keyClick(box->edit(), Qt::Key_G);
    EXPECT_FALSE(box->clearButton()->isHidden());
    EXPECT_EQ(box->clearButton()->toolTip(), QStringLiteral("Clear (Esc)"));
    QTest::keyClicks(box->edit(), QStringLiteral("ra"));
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(2).at(0).toString(), QStringLiteral("gra")); // the whole text at every keystroke

    // Three backspaces take "gra" back to nothing one letter at a time; the button has to go with
    // the last letter, and the final signal has to carry an empty text.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box->edit(), Qt::Key_Backspace);
    EXPECT_TRUE(box->clearButton()->isHidden());
    EXPECT_EQ(changes.last().at(0).toString(), QString());

    // The second way to empty the field is the mouse: a click must clear all four letters, hide
    // the button again and report the change as typing does.
    QTest::keyClicks(box->edit(), QStringLiteral("pump"));
    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->clearButton()->isHidden());
    EXPECT_EQ(changes.last().at(0).toString(), QString());
}

TEST_F(FilterBoxTest, EscapeEmptiesAndLeavesTheField)
{
    QSignalSpy changes(box, &FilterBox::changed);
    QTest::keyClicks(box->edit(), QStringLiteral("orch"));
    // Without the focus here, the later check that Escape gave it up would pass for nothing.
    ASSERT_TRUE(box->edit()->hasFocus());
    QTest::keyClick(box->edit(), Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->edit()->hasFocus());
    EXPECT_TRUE(box->clearButton()->isHidden());
    EXPECT_EQ(changes.last().at(0).toString(), QString());
}

TEST(Style, ColoursCarryTheirAlphaLast)
{
    // Eight digits are read as red, green, blue, alpha, whereas Qt's own parser takes alpha first:
    // "#3a7d4e24" means alpha 0x24, not 0x3a. Six digits mean fully opaque, and upper case is
    // accepted. A wrong digit count, a missing hash or a non-hex digit gives an invalid colour.
    const struct
    {
        const char* hex;
        QColor expected;
    } cases[] = {
        {"#3a7d4e24", QColor(0x3a, 0x7d, 0x4e, 0x24)},
        {"#faf8f2", QColor(0xfa, 0xf8, 0xf2, 0xff)},
        {"#B1442F59", QColor(0xb1, 0x44, 0x2f, 0x59)},
        {"#12345", QColor()},
        {"3a7d4e24", QColor()},
        {"#3a7d4g", QColor()},
    };
    for (const auto& c : cases) {
        const QColor colour = style::hexColour(c.hex);
        EXPECT_EQ(colour.isValid(), c.expected.isValid()) << c.hex;
        // An invalid colour has no meaningful components, so for those cases only the validity is
        // compared.
        if (c.expected.isValid()) {
            EXPECT_EQ(colour.rgba(), c.expected.rgba()) << c.hex;
        }
    }
    // The style sheet reads the same colour back.
    EXPECT_EQ(QColor(style::qss(style::colour("rail-active"))).rgba(), QColor(0x3a, 0x7d, 0x4e, 0x24).rgba());
    EXPECT_EQ(style::colour("line").alpha(), 0x1f);
    // A brace directly before a colour name such as "ink-2" would be a placeholder left unreplaced
    // in the finished sheet.
    EXPECT_FALSE(style::styleSheet().contains(QLatin1Char('{') + QStringLiteral("ink")));
}

TEST(Style, EveryWeightComesFromItsOwnFile)
{
    // If the fonts failed to load, Qt would quietly substitute other families and the checks below
    // would only report confusing names.
    ASSERT_TRUE(style::loadFonts());
    const struct
    {
        style::Face face;
        int weight;
        const char* family;
        const char* styleName;
    } cases[] = {
        {style::Face::Sans, 400, "IBM Plex Sans", "Regular"},
        {style::Face::Sans, 500, "IBM Plex Sans", "Medium"},
        {style::Face::Sans, 600, "IBM Plex Sans", "SemiBold"},
        {style::Face::Sans, 700, "IBM Plex Sans", "Bold"},
        {style::Face::Mono, 400, "IBM Plex Mono", "Regular"},
        {style::Face::Mono, 500, "IBM Plex Mono", "Medium"},
        {style::Face::Mono, 600, "IBM Plex Mono", "SemiBold"},
    };
    for (const auto& c : cases) {
        const QFont font = style::font({12, c.weight, c.face});
        // A QFont echoes back the family and weight it was asked for; the raw font tells which
        // physical face was matched, so a synthesised bold or a fallback shows up here.
        const QRawFont raw = QRawFont::fromFont(font);
        EXPECT_EQ(raw.familyName(), QString::fromLatin1(c.family)) << c.weight;
        EXPECT_EQ(raw.styleName(), QString::fromLatin1(c.styleName)) << c.family << ' ' << c.weight;
        EXPECT_TRUE(font.styleStrategy() & QFont::NoSubpixelAntialias);
        EXPECT_TRUE(font.styleStrategy() & QFont::PreferAntialias);
    }
}

TEST(Style, FractionalSizesAreHonoured)
{
    style::loadFonts();
    const QString text = QStringLiteral("Planning Areas Report Workers");
    for (qreal px : {8.5, 9.5, 10.5, 11.5, 12.5}) {
        qreal scale = 0;
        // QFont takes whole pixel sizes only, so the font comes with a scale that relates it to
        // the size asked for. A raw size of 21 with a scale of 2, for example, would stand for
        // 10.5 px.
        const QFont font = style::scaledFont({px, 600}, &scale);
        EXPECT_DOUBLE_EQ(QRawFont::fromFont(font).pixelSize() / scale, px);
        // Compares each size with its neighbours half a pixel away: if 10.5 were rounded to 10 or
        // 11, its width would equal one of theirs and a strict comparison would fail.
        const qreal below = style::textWidth(text, {px - 0.5, 600});
        const qreal at = style::textWidth(text, {px, 600});
        const qreal above = style::textWidth(text, {px + 0.5, 600});
        EXPECT_LT(below, at) << px;
        EXPECT_LT(at, above) << px;
    }
    // Letter spacing is in em of the fractional size; capitals leave the text as it is.
    const qreal plain = style::textWidth(QStringLiteral("areas"), {10.5, 600, style::Face::Sans, 0, true});
    const qreal spaced =
        style::textWidth(QStringLiteral("areas"), {10.5, 600, style::Face::Sans, 0.06, true});
    // Five letters at 0.06 em of 10.5 px add 5 × 0.63 = 3.15 px, so the space after the last
    // letter counts too.
    EXPECT_NEAR(spaced - plain, 5 * 0.06 * 10.5, 0.05);
}

TEST(Style, DisabledButtonsFadeAndRefuseThePointer)
{
    testing::installStyle();
    Button button(QStringLiteral("Set as default area"), QStringLiteral("primary sm"));
    EXPECT_TRUE(style::hasVariant(&button, QStringLiteral("sm")));
    EXPECT_EQ(button.graphicsEffect(), nullptr);
    button.setEnabled(false);
    // The button owns the effect, and enabling it again takes the effect away, so this pointer
    // must not be used past that point.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    EXPECT_EQ(button.cursor().shape(), Qt::ForbiddenCursor);
    button.setEnabled(true);
    EXPECT_EQ(button.graphicsEffect(), nullptr);
}

// --- Questions ---------------------------------------------------------------

// The keys a person presses on a question and what they lead to: Escape
// always backs out; Enter takes the verb, except where the verb destroys,
// and there Tab has to reach it first.
TEST(QuestionDialog, KeysLeadToTheSafeAnswer)
{
    testing::installStyle();
    struct Case
    {
        const char* what;
        bool destructive;
        std::vector<int> keys;
        QDialog::DialogCode result;
    };
    // Cancel stands before the verb in the tab order. A plain question starts on the verb, so
    // Backtab reaches Cancel; a destructive one starts on Cancel, so Tab reaches the verb.
    const Case cases[] = {
        {"Enter", false, {Qt::Key_Return}, QDialog::Accepted},
        {"Escape", false, {Qt::Key_Escape}, QDialog::Rejected},
        {"Tab to Cancel, Space", false, {Qt::Key_Backtab, Qt::Key_Space}, QDialog::Rejected},
        {"Enter on a destructive verb", true, {Qt::Key_Return}, QDialog::Rejected},
        {"Escape on a destructive verb", true, {Qt::Key_Escape}, QDialog::Rejected},
        {"Tab to the destructive verb, Enter", true, {Qt::Key_Tab, Qt::Key_Return}, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        Question question{QStringLiteral("Archive \u201cOrchard\u201d? Its history stays in the report."),
                          QStringLiteral("Archive")};
        // Has to be set before the dialog is built from the question, since the starting focus and
        // the "danger" variant depend on it.
        question.destructive = c.destructive;
        QuestionDialog dialog(question);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.what;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("harrowtally"));
        EXPECT_EQ(dialog.messageLabel()->text(), question.message);
        ASSERT_NE(dialog.cancelButton(), nullptr);
        EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog.verbButton()->text(), QStringLiteral("Archive"));
        EXPECT_EQ(style::hasVariant(dialog.verbButton(), QStringLiteral("danger")), c.destructive) << c.what;
        // Asks the dialog for its own focus child, which holds even when the window manager has
        // not made the window active.
        EXPECT_EQ(dialog.focusWidget(), c.destructive ? dialog.cancelButton() : dialog.verbButton())
            << c.what;
        EXPECT_EQ(dialog.input(), nullptr);
        for (const int key : c.keys)
            testing::QuestionAnswers::press(dialog, key);
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.result(), c.result) << c.what;
    }
}

// A prompt holds the preset text, selected for typing over; the verb waits
// for a name that is not blank.
TEST(QuestionDialog, APromptTakesTheTypedText)
{
    testing::installStyle();
    // One handler per dialog, used in order: the first answers the first askText below, the second
    // backs out of the next. They must be in place before the call, which returns only with an
    // answer.
    testing::QuestionAnswers answers({
        [](QuestionDialog& dialog) {
            EXPECT_EQ(dialog.input()->text(), QStringLiteral("Orchard"));
            EXPECT_EQ(dialog.input()->selectedText(), QStringLiteral("Orchard"));
            EXPECT_EQ(dialog.focusWidget(), dialog.input());
            EXPECT_EQ(dialog.verbButton()->text(), QStringLiteral("Rename"));
            // The space replaces the selected "Orchard", leaving a text that is not empty but
            // blank, and that must disable the verb too.
            QTest::keyClick(dialog.input(), Qt::Key_Space);
            EXPECT_FALSE(dialog.verbButton()->isEnabled());
            testing::QuestionAnswers::press(dialog, Qt::Key_Return); // nothing to take yet
            EXPECT_TRUE(dialog.isVisible());
            QTest::keyClicks(dialog.input(), QStringLiteral("Old orchard"));
            testing::QuestionAnswers::press(dialog, Qt::Key_Return);
        },
        [](QuestionDialog& dialog) { testing::QuestionAnswers::press(dialog, Qt::Key_Escape); },
    });
    Question question{QStringLiteral("Rename area"), QStringLiteral("Rename")};
    question.text = QStringLiteral("Orchard");
    // The space typed earlier is still in front of the name: the text comes back untrimmed, so
    // trimming is left to the caller.
    EXPECT_EQ(askText(nullptr, question), std::optional<QString>(QStringLiteral(" Old orchard")));
    // Escape yields no value at all, which a caller can tell apart from any typed text.
    EXPECT_EQ(askText(nullptr, question), std::nullopt);
    EXPECT_EQ(answers.messages(),
              (QStringList{QStringLiteral("Rename area"), QStringLiteral("Rename area")}));
}

// A notice has one button and no stock icon; Enter or Escape closes it.
TEST(QuestionDialog, ANoticeHasOneButton)
{
    testing::installStyle();
    // Starts false and is set only inside the handler, so the test also fails if no dialog ever
    // opens.
    bool oneButton = false;
    testing::QuestionAnswers answers({[&](QuestionDialog& dialog) {
        oneButton = dialog.cancelButton() == nullptr &&
                    dialog.verbButton()->text() == QStringLiteral("Close") &&
                    dialog.windowTitle() == QStringLiteral("Day plan");
        testing::QuestionAnswers::press(dialog, Qt::Key_Return);
    }});
    tell(nullptr, QStringLiteral("Could not print the day plan."), QStringLiteral("Day plan"));
    EXPECT_TRUE(oneButton);
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Could not print the day plan.")});
}

// The program's questions keep the size their content needs: a window that
// can be resized gets a window manager's resize handle along its bottom
// edge. The message is wrapped whole within that size.
TEST(QuestionDialog, HoldsTheSizeItsMessageNeeds)
{
    testing::installStyle();
    const QString longMessage =
        QStringLiteral("Restore the event log from this file? Every change made on this device since "
                       "the file was written is kept, and the two are merged event by event.");
    struct Case
    {
        const char* what;
        QString message;
        bool prompt;
        bool notice;
    };
    const Case cases[] = {
        {"question", QStringLiteral("Archive Block A?"), false, false},
        {"long question", longMessage, false, false},
        {"prompt", QStringLiteral("Rename area"), true, false},
        {"notice", longMessage, false, true},
    };
    for (const Case& c : cases) {
        Question question{c.message, QStringLiteral("Go ahead")};
        // The optional text turns a question into a prompt with a field, and an empty cancel
        // caption turns it into a notice without a cancel button; both are read when the dialog is
        // built.
        if (c.prompt)
            question.text = QStringLiteral("Orchard");
        if (c.notice)
            question.cancel.clear();
        QuestionDialog dialog(question);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.what;
        // Equal minimum and maximum sizes are what make a window fixed for the window manager.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << c.what;
        EXPECT_EQ(dialog.size(), dialog.minimumSize()) << c.what;
        const Label* message = dialog.messageLabel();
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off the last lines.
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << c.what;
        EXPECT_LE(dialog.verbButton()->geometry().bottom(), dialog.height()) << c.what;
    }
}

} // namespace
} // namespace ht

namespace ht {
namespace {

// The box of the button's dark pixels (its caption or icon), border excluded.
QRect inkBox(const QImage& image)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel, so the box
    // grows from the first dark one found. With none found it stays 0 × 0 and fails the callers'
    // minimum sizes.
    QRect box;
    // Skipping two pixels on every side keeps the border out; otherwise a dark border would
    // stretch the box to the whole button.
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (QColor(image.pixel(x, y)).lightness() < 170)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(GlyphButtons, ArrowsAndChevronsAreDrawnLegibly)
{
    testing::installStyle();
    for (const QString& caption :
         {QStringLiteral("‹"), QStringLiteral("›"), QStringLiteral("↶"), QStringLiteral("↷")}) {
        Button button(caption, QStringLiteral("sm"));
        button.resize(button.sizeHint());
        // grab() renders the button without showing it, so no window has to be waited for.
        const QRect box = inkBox(button.grab().toImage());
        // The glyphs of the text face came out 3 × 4 px (chevrons) and 7 px (arrows).
        EXPECT_GE(box.height(), 9) << caption.toStdString();
        EXPECT_GE(box.width(), 5) << caption.toStdString();
        // However the glyph is painted, code and tests that look a button up by its caption still
        // depend on text().
        EXPECT_EQ(button.text(), caption) << "the caption stays the button's text";
    }
}

} // namespace
} // namespace ht
