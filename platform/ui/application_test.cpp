// The application object: default error handling, forms, modal showing,
// the dialogs backend and layout tables.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

using testing::UiTest;
using Kind = ScriptedDialogs::Kind;

// The fixture's form is the first one made, so it is the main form throughout these tests.
class ApplicationTest : public UiTest {};

// The click runs OnClick through dispatch, which catches what the handler throws. The step before
// the error stays recorded, the one after it is never reached, and the application goes on
// running.
TEST_F(ApplicationTest, AnErrorLeavingAHandlerEndsItAndShowsTheExceptionBox) {
  // The string built with length 5 keeps its two NULs, which a plain literal would lose at the
  // first one.
  struct Case {
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {[] { throw dos::EInOutError(dos::kFileNotFound); }, "File not found."},
      {[] { throw dos::EInOutError(dos::kNotReady); }, "I/O error 21."},
      {[] { throw dos::EFOpenError("C:\\P.BL1"); }, "Cannot open file C:\\P.BL1."},
      {[] { throw dos::EConvertError(""); }, "'' is not a valid integer value."},
      // The "." follows the whole text; the box shows it up to the first NUL.
      {[] { throw dos::EConvertError(std::string("600\0\0", 5)); }, "'600"},
      {[] { throw std::runtime_error("Ends with a dot."); }, "Ends with a dot."},
  };
  TButton button{&form, "SaveBtn"};
  for (const Case& c : cases) {
    std::vector<std::string> steps;
    button.OnClick = [&](TComponent*) {
      steps.push_back("before");
      c.raise();
      steps.push_back("after");
    };
    // The answer is scripted before the click, because a box that finds none in the script fails
    // the test.
    dialogs.answerMessageBox(IDOK);
    button.userClick();
    EXPECT_EQ(steps, std::vector<std::string>{"before"});
    const auto& box = dialogs.last(Kind::MessageBox);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Diskpack");
    EXPECT_EQ(box.icon, MB_ICONSTOP);
    EXPECT_EQ(box.buttons, MB_OK);
  }
  EXPECT_FALSE(app.Terminated());
}

// Setting the drive from the program calls OnChange without a dispatch of its own. The error
// therefore passes out through setDrive and ends the button's handler, and the dispatch around the
// click shows it. A dispatch inside setDrive would swallow the error there and let the outer
// handler finish.
TEST_F(ApplicationTest, AnEventRaisedByProgramPassesItsErrorToTheHandlerThatRaisedIt) {
  TDriveComboBox drives{&form, "DriveComboBox2"};
  TButton button{&form, "Button1"};
  drives.OnChange = [](TComponent*) { throw dos::EInOutError(dos::kNotReady); };
  bool finished = false;
  button.OnClick = [&](TComponent*) {
    drives.setDrive('D');
    finished = true;
  };
  dialogs.answerMessageBox(IDOK);
  button.userClick();
  EXPECT_FALSE(finished);
  EXPECT_EQ(dialogs.asked().size(), 1u);  // one box, from the outer handler
  EXPECT_EQ(dialogs.last(Kind::MessageBox).text, "I/O error 21.");
}

// The constructor only assigns OnCreate; CreateForm runs it later, when the form is already in the
// application's list.
class FailingForm : public TForm {
 public:
  explicit FailingForm(TApplication& app) : TForm(app, "Form1") {
    OnCreate = [this](TComponent*) {
      Edit1.setText("set");
      // c_str() cuts the text at the first NUL, so the message reads '600' with its closing quote
      // and the rest of the sentence, unlike the case above that keeps the NULs.
      throw dos::EConvertError(std::string("600\0\0", 5).c_str());
    };
  }
  TEdit Edit1{this, "Edit1"};
};

TEST_F(ApplicationTest, AnErrorInOnCreateIsShownAndTheFormLivesOn) {
  dialogs.answerMessageBox(IDOK);
  // The reference is valid although OnCreate threw: dispatch caught the error, and the text set
  // before it remains.
  FailingForm& f = app.CreateForm<FailingForm>();
  EXPECT_EQ(f.Edit1.Text(), "set");
  EXPECT_EQ(dialogs.last(Kind::MessageBox).text, "'600' is not a valid integer value.");
  EXPECT_EQ(app.MainForm(), &form);  // the first form made
}

// Its button closes the form without setting a modal result, so ShowModal has to supply one.
class AboutForm : public TForm {
 public:
  explicit AboutForm(TApplication& app) : TForm(app, "AboutBox") {
    Button1.OnClick = [this](TComponent*) { Close(); };
  }
  TButton Button1{this, "Button1"};
};

TEST_F(ApplicationTest, ShowModalRunsUntilTheFormClosesAndClosingTheMainFormEnds) {
  AboutForm& about = app.CreateForm<AboutForm>();
  // The scripted callback stands in for the person at the modal form. It runs inside ShowModal,
  // while the form is visible, and its click closes the form.
  dialogs.answerModal([&](TForm& shown) {
    EXPECT_EQ(&shown, &about);
    EXPECT_TRUE(about.Visible());
    about.Button1.userClick();
  });
  // Closing without a result counts as cancelling.
  EXPECT_EQ(about.ShowModal(), mrCancel);
  EXPECT_FALSE(about.Visible());
  EXPECT_EQ(dialogs.last(Kind::Modal).formName, "AboutBox");
  EXPECT_FALSE(app.Terminated());  // closing another form ends nothing

  form.Close();
  EXPECT_TRUE(app.Terminated());
}

// The caller gives MessageDlg no caption; the caption and the icon both follow from mtInformation.
TEST_F(ApplicationTest, MessageDlgAndFileDialogsAreRecordedWithWhatTheyShowed) {
  dialogs.answerMessageDlg(mrAbort);
  EXPECT_EQ(form.MessageDlg("Insert Disk 2 of 3", mtInformation, {mbOK, mbAbort}), mrAbort);
  const auto& dlg = dialogs.last(Kind::MessageDlg);
  EXPECT_EQ(dlg.caption, "Information");
  EXPECT_EQ(dlg.icon, MB_ICONINFORMATION);
  EXPECT_EQ(dlg.dlgButtons, (TMsgDlgButtons{mbOK, mbAbort}));
  EXPECT_EQ(msgDlgDefaultButton(dlg.dlgButtons), mbOK);

  TSaveDialog save{&form, "SaveDialog1"};
  save.Filter = "DiskPack Files (*.Dpk)|*.Dpk";
  save.DefaultExt = "DPK";
  save.Options = ofOverwritePrompt;
  dialogs.answerSave("C:\\DIST\\PROJ.DPK");
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.Files[0], "C:\\DIST\\PROJ.DPK");
  EXPECT_EQ(dialogs.last(Kind::Save).options, unsigned(ofOverwritePrompt));
  // After a cancelled dialog Execute returns false and FileName keeps the name chosen the time
  // before.
  dialogs.cancelSave();
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, "C:\\DIST\\PROJ.DPK");

  form.MessageBeep(MB_ICONEXCLAMATION);
  dialogs.answerMessageBox(IDOK);
  form.MessageBox("A file with that name is already selected", "Same File",
                  MB_OK | MB_ICONEXCLAMATION);
  // Beeps are recorded apart from the questions and need no scripted answer, so the last question
  // asked is the message box.
  EXPECT_EQ(dialogs.beeps(), std::vector<unsigned>{MB_ICONEXCLAMATION});
  EXPECT_EQ(dialogs.asked().back().kind, Kind::MessageBox);
}

// EXPECT_NONFATAL_FAILURE passes only when its statement causes exactly one failure and that
// failure contains the given text. An unscripted box also returns a fallback, IDCANCEL here, so
// that the code under test can go on.
TEST(ScriptedDialogsTest, AQuestionNotInTheScriptOrOfAnotherKindFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs d;
        EXPECT_EQ(d.MessageBox("Disk full.", "Vela Install", MB_OK | MB_ICONSTOP), IDCANCEL);
      },
      "unexpected MessageBox: \"Disk full.\"");
  // A question of another kind does not use up the waiting answer. The message box after it takes
  // that answer, since an answer left over would be a second failure.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs d;
        d.answerMessageBox(IDOK);
        EXPECT_EQ(d.MessageDlg("Installation aborted.", mtError, {mbOK}, ""), kMsgDlgClosed);
        d.MessageBox("the answer stays for the next box", "", MB_OK);
      },
      "where the script answers a MessageBox");
  // The unused answer is reported when the dialogs object is destroyed, hence the inner scope.
  EXPECT_NONFATAL_FAILURE({ ScriptedDialogs d; d.answerOpen("C:\\X.DPK"); }, "never asked for");
}

// The component members are built before the constructor's body runs, so applyLayout can find them
// by name there. A row gives the place and size, then caption, hint, flags and the name of the
// parent.
class LaidOutForm : public TForm {
 public:
  explicit LaidOutForm(TApplication& app) : TForm(app, "AboutBox") {
    static const LayoutRow layout[] = {
        {"Panel1", ComponentKind::Panel, 8, 8, 449, 265},
        {"Advert", ComponentKind::Label, 8, 8, 417, 49, "text", nullptr, lfNoAutoSize | lfWordWrap,
         "Panel1"},
        {"Label7", ComponentKind::Label, 416, 296, 0, 0, "Floppy Format:", nullptr, lfHidden},
        {"Button1", ComponentKind::Button, 204, 280, 65, 25, "OK", "Close", lfDefault},
        {"Timer1", ComponentKind::Timer, 0, 0, 0, 0},
        {"DriveComboBox1", ComponentKind::DriveComboBox, 208, 376, 177, 22},
        {"FilterComboBox1", ComponentKind::FilterComboBox, 16, 376, 177, 24},
    };
    applyLayout(layout);
  }
  TPanel Panel1{this, "Panel1"};
  TLabel Advert{this, "Advert"};
  TLabel Label7{this, "Label7"};
  TButton Button1{this, "Button1"};
  TTimer Timer1{this, "Timer1"};
  TDriveComboBox DriveComboBox1{this, "DriveComboBox1"};
  TFilterComboBox FilterComboBox1{this, "FilterComboBox1"};
};

TEST_F(ApplicationTest, ALayoutTablePlacesAndCaptionsTheControls) {
  LaidOutForm& f = app.CreateForm<LaidOutForm>();
  // Components are listed in the order in which the members are declared, so Advert is at index 1.
  EXPECT_EQ(f.Components().size(), 7u);
  EXPECT_EQ(f.FilterComboBox1.Left(), 16);
  EXPECT_EQ(f.Components()[1], &f.Advert);
  EXPECT_EQ(f.Advert.Parent(), &f.Panel1);
  EXPECT_EQ(f.Advert.Width(), 417);
  EXPECT_FALSE(f.Advert.AutoSize());
  EXPECT_FALSE(f.Label7.Visible());
  EXPECT_EQ(f.Button1.Caption(), "OK");
  EXPECT_EQ(f.Button1.Hint(), "Close");
  EXPECT_TRUE(f.Button1.Default());

  // The name exists but belongs to a button, so the kind does not match; the next table names no
  // component at all. Both are mistakes in the program and throw.
  const LayoutRow wrongKind[] = {{"Button1", ComponentKind::Label, 0, 0, 0, 0}};
  EXPECT_THROW(f.applyLayout(wrongKind), std::logic_error);
  const LayoutRow unknown[] = {{"Nobody", ComponentKind::Label, 0, 0, 0, 0}};
  EXPECT_THROW(f.applyLayout(unknown), std::logic_error);
}

}  // namespace
}  // namespace ui
