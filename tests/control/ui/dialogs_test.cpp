/*
 * Tests the desktop dialogs from the bottom up: the functions that turn a request into a tool's
 * argument vector and read its exit code and output back, the runner that starts the tool, then
 * DesktopDialogs with its message box layers. The tests of a whole question put a DesktopDialogs
 * into an App and call confirm_delete_pass, so a layer's answer shows up as the number of passes
 * left. PATH, DISPLAY and SDL_VIDEODRIVER belong to the whole process: a test that changes one has
 * to put it back for the tests after it.
 */
#include "control/ui/desktop_dialogs.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "control/app/passes.h"
#include "control/review/store.h"
#include "support.h"

namespace tv {
namespace dialogs_test {
namespace {

// Two extensions in the first filter show how patterns are joined; the second is also used alone
// when saving.
const std::vector<FileFilter> kFilters = {{"Fontes", {"tarvenel", "ttf"}}, {"Revue", {"json"}}};

TEST(FileDialogCommands, ZenityAndKDialogArgumentVectors) {
  // Zenity takes one --file-filter argument per filter, name first. The newline separator puts
  // each chosen path on its own line, the form output_paths splits.
  EXPECT_EQ(open_files_command(DialogTool::Zenity, "Ouvrir", kFilters, true),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Ouvrir", "--multiple",
                                      "--separator=\n", "--file-filter=Fontes | *.tarvenel *.ttf",
                                      "--file-filter=Revue | *.json"}));
  // KDialog takes all the filters in a single argument, one a line, with the patterns before the
  // name: the reverse of Zenity's order.
  EXPECT_EQ(open_files_command(DialogTool::KDialog, "Ouvrir", kFilters, false),
            (std::vector<std::string>{"kdialog", "--title", "Ouvrir", "--getopenfilename", ".",
                                      "*.tarvenel *.ttf|Fontes\n*.json|Revue"}));
  EXPECT_EQ(choose_folder_command(DialogTool::Zenity, "UFO"),
            (std::vector<std::string>{"zenity", "--file-selection", "--directory", "--title=UFO"}));
  // The suggested name holds spaces and a semicolon on purpose: it must stay one unchanged element
  // of the vector, without quotes or escapes.
  EXPECT_EQ(save_file_command(DialogTool::Zenity, "Exporter", "revue; rm -rf ~.json", kFilters[1]),
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Exporter", "--filename=revue; rm -rf ~.json",
                                      "--file-filter=Revue | *.json"}));
}

TEST(OutputPaths, OneALineWithoutEmptyLines) {
  EXPECT_EQ(output_paths("/a/b.ttf\n/c d/e.otf\n"),
            (std::vector<std::string>{"/a/b.ttf", "/c d/e.otf"}));
  // The carriage return is stripped from the path and the blank second line adds no entry, so one
  // path comes out.
  EXPECT_EQ(output_paths("/x\r\n\n"), (std::vector<std::string>{"/x"}));
  EXPECT_TRUE(output_paths("").empty());
}

TEST(RunTool, OutputExitCodeAndCrash) {
  const ToolRun ok = run_tool({"/bin/sh", "-c", "printf '/a\\n/b'"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.output, "/a\n/b");
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "exit 1"}).exit_code, 1);  // cancelled
  // The shell kills itself, so there is no exit status to report; -1 lies outside the 0 to 255 a
  // process can return and cannot be mistaken for an answer.
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "kill -SEGV $$"}).exit_code, -1);  // crashed
  // 127 is the number shells use for a command that is not found; here it comes back although no
  // shell was asked for.
  EXPECT_EQ(run_tool({"no-such-dialog-tool-here"}).exit_code, 127);
}

TEST(DesktopDialogs, WithoutAnyToolSaysSoAndChoosesNothing) {
  const char* old = std::getenv("PATH");
  // Copied at once, because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PATH", "/nonexistent", 1);
  DesktopDialogs dialogs;
  std::vector<std::string> notices;
  dialogs.set_notice_sink([&](const std::string& t) { notices.push_back(t); });
  // The language is still the default, French, so this call yields the first notice; the next one,
  // after set_english, yields the second in English.
  EXPECT_TRUE(dialogs.open_files("Ouvrir", kFilters, true).empty());
  dialogs.set_english(true);
  EXPECT_FALSE(dialogs.choose_folder("UFO"));
  ::setenv("PATH", saved.c_str(), 1);
  // Checked only once PATH is back: a failing ASSERT leaves the test at this point.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0],
            "aucune boîte de dialogue de fichiers n'est disponible : installez zenity ou kdialog");
  EXPECT_EQ(notices[1], "no file dialog is available: install zenity or kdialog");
}

// Message box layers that record what they were asked and answer as told.
struct BoxLog {
  // The layers below keep a pointer to this log, so it must stay alive and in place as long as a
  // box can still be asked.
  std::vector<MessageBox> seen;
  MessageBoxLayer failing() {
    return [this](const MessageBox& b) {
      seen.push_back(b);
      // An empty optional means the box could not be asked, which differs from 0, the index of the
      // first button.
      return std::optional<int>();
    };
  }
  MessageBoxLayer answering(int button) {
    return [this, button](const MessageBox& b) {
      seen.push_back(b);
      return std::optional<int>(button);
    };
  }
};

TEST(DesktopDialogs, AFailedBoxFallsBackAndNoKeepsThePass) {
  ui_test::DataDir data;
  struct Case {
    const char* what;
    int answer;  // of the second layer; -1: it fails too
    std::size_t passes_after;
    bool told;
  };
  const Case cases[] = {{"the fallback answers No", 0, 2, false},
                        {"the fallback answers Yes", 1, 1, false},
                        {"nothing can ask", -1, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = ui_test::app_with_rows(2, data);
    // A copy of the only pass gives two, and index 1 makes the second current, hence "pass 2" in
    // the question.
    app->review.passes.push_back(app->review.passes[0]);
    app->review.current = 1;
    app->lang = true;
    auto dialogs = std::make_unique<DesktopDialogs>();
    dialogs->set_english(true);
    BoxLog log;
    // Layers are tried in order until one answers. With answer 1 the first fails, the second says
    // Yes and one pass is left; with -1 both fail and both passes stay.
    dialogs->set_message_box_layers(
        {log.failing(), c.answer < 0 ? log.failing() : log.answering(c.answer)});
    std::vector<std::string> notices;
    dialogs->set_notice_sink([&](const std::string& t) { notices.push_back(t); });
    // Ownership moves to the app here, so the layers and the sink have to be set before this line.
    app->dialogs = std::move(dialogs);
    confirm_delete_pass(*app);
    EXPECT_EQ(app->review.passes.size(), c.passes_after);
    // Both layers were asked the same question, No first and the default.
    ASSERT_EQ(log.seen.size(), 2u);
    for (const MessageBox& b : log.seen) {
      EXPECT_EQ(b.text, "Delete pass 2?");
      EXPECT_EQ(b.buttons, (std::vector<std::string>{"No", "Yes"}));
      EXPECT_EQ(b.default_button, 0);  // Return keeps the pass
      EXPECT_EQ(b.cancel_button, 0);
    }
    // "No" and "nobody could ask" both leave two passes; only the notice tells them apart.
    EXPECT_EQ(notices.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(notices[0], "The question could not be asked: nothing was changed.");
    }
  }
}

// The main window keeps the keyboard while a question is up: what is typed
// there meanwhile (a Return, a letter) is not read as review keys once the
// question is answered. Releases stay, so that no key is left held.
TEST(DesktopDialogs, KeysTypedWhileAQuestionIsUpNeverReachTheReview) {
  ui_test::DataDir data;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string kept_driver = driver ? driver : "";
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    auto app = ui_test::app_with_rows(2, data);
    app->review.passes.push_back(app->review.passes[0]);
    app->review.current = 1;
    auto dialogs = std::make_unique<DesktopDialogs>();
    // The layer queues the events from inside the question, as if they had arrived while the box
    // was open.
    dialogs->set_message_box_layers({[yes](const MessageBox&) {
      for (SDL_EventType type : {SDL_KEYDOWN, SDL_TEXTINPUT, SDL_KEYUP, SDL_MOUSEBUTTONDOWN}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) e.key.keysym.sym = SDLK_RETURN;
        if (type == SDL_TEXTINPUT) std::snprintf(e.text.text, sizeof e.text.text, "x");
        SDL_PushEvent(&e);
      }
      return std::optional<int>(yes ? 1 : 0);
    }});
    app->dialogs = std::move(dialogs);
    confirm_delete_pass(*app);
    EXPECT_EQ(app->review.passes.size(), yes ? 1u : 2u);
    // What the window loop reads next.
    std::vector<Uint32> left;
    // Draining the queue also keeps one round's events out of the next. Types are counted rather
    // than the whole list compared, since SDL may queue events of its own.
    SDL_Event e;
    while (SDL_PollEvent(&e)) left.push_back(e.type);
    for (Uint32 type : {SDL_KEYDOWN, SDL_TEXTINPUT, SDL_MOUSEBUTTONDOWN})
      EXPECT_EQ(std::count(left.begin(), left.end(), type), 0) << type;
    EXPECT_EQ(std::count(left.begin(), left.end(), static_cast<Uint32>(SDL_KEYUP)), 1);
  }
  SDL_Quit();
  // A variable that was not set is removed again, not left as an empty string.
  if (driver) ::setenv("SDL_VIDEODRIVER", kept_driver.c_str(), 1);
  else ::unsetenv("SDL_VIDEODRIVER");
}

TEST(MessageBoxCommands, QuestionsDefaultToTheirCancelButton) {
  // Button 0 is both default and cancel, which is what yields --default-cancel; the remaining
  // button, "Oui", becomes Zenity's OK.
  const MessageBox yes_no{false, "Tarvenel Control", "Clear every status?", {"Non", "Oui"}, 0, 0};
  EXPECT_EQ(message_box_command(DialogTool::Zenity, yes_no),
            (std::vector<std::string>{"zenity", "--question", "--title=Tarvenel Control",
                                      "--text=Clear every status?", "--no-markup", "--ok-label=Oui",
                                      "--cancel-label=Non", "--default-cancel"}));
  EXPECT_EQ(message_box_command(DialogTool::KDialog, yes_no),
            (std::vector<std::string>{"kdialog", "--title", "Tarvenel Control", "--warningyesno",
                                      "Clear every status?", "--yes-label", "Oui", "--no-label",
                                      "Non"}));
  // With three buttons, index 0 becomes OK, index 2 cancel, and the one between them an extra
  // button.
  const MessageBox three{false, "T", "Kept", {"Save as…", "Show", "Later"}, 2, 2};
  EXPECT_EQ(message_box_command(DialogTool::Zenity, three),
            (std::vector<std::string>{"zenity", "--question", "--title=T", "--text=Kept",
                                      "--no-markup", "--ok-label=Save as…", "--cancel-label=Later",
                                      "--extra-button=Show", "--default-cancel"}));
  // The text holds characters that markup would interpret; with --no-markup it is passed
  // unchanged. An error box gets neither a cancel label nor --default-cancel.
  const MessageBox error{true, "T", "Bold ## draft <b>", {"OK"}, 0, 0};
  EXPECT_EQ(message_box_command(DialogTool::Zenity, error),
            (std::vector<std::string>{"zenity", "--error", "--title=T", "--text=Bold ## draft <b>",
                                      "--no-markup", "--ok-label=OK"}));

  struct Answer {
    DialogTool tool;
    const MessageBox* box;
    int exit_code;
    const char* output;
    std::optional<int> button;
  };
  // Zenity exits with 1 both for cancel and for an extra button, so the output decides: "Show\n"
  // gives index 1, nothing gives the cancel index 2. For KDialog's three-button box the exit code
  // is itself the index, while for yes/no 0 means Yes, index 1. Other codes give no answer.
  const Answer answers[] = {
      {DialogTool::Zenity, &yes_no, 0, "", 1},      // Oui
      {DialogTool::Zenity, &yes_no, 1, "", 0},      // Non, or closed
      {DialogTool::Zenity, &yes_no, -1, "", {}},    // crashed: not answered
      {DialogTool::Zenity, &yes_no, 255, "", {}},
      {DialogTool::Zenity, &three, 1, "Show\n", 1},
      {DialogTool::Zenity, &three, 1, "", 2},
      {DialogTool::Zenity, &three, 0, "", 0},
      {DialogTool::KDialog, &yes_no, 0, "", 1},
      {DialogTool::KDialog, &yes_no, 1, "", 0},
      {DialogTool::KDialog, &three, 1, "", 1},
      {DialogTool::KDialog, &three, 2, "", 2},
      {DialogTool::KDialog, &three, 127, "", {}},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(std::to_string(a.exit_code) + " " + a.output);
    EXPECT_EQ(message_box_answer(a.tool, *a.box, ToolRun{a.exit_code, a.output}), a.button);
  }
}

TEST(ToolMessageBox, RunsTheToolFoundOnPathWithItsArguments) {
  ui_test::DataDir data;
  const std::filesystem::path bin = data.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path args = data.path() / "args";
  {
    // The inner block closes the script before it is run: its text has to be flushed, and Linux
    // refuses to execute a file still open for writing.
    std::ofstream tool(bin / "zenity");
    // Writes each argument on a line of its own, then exits with 1, which reads as the cancel
    // button.
    tool << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << args.string()
         << "'\nexit 1\n";
  }
  ::chmod((bin / "zenity").c_str(), 0755);
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  const char* old_display = std::getenv("DISPLAY");
  const std::string saved_display = old_display ? old_display : "";
  ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("DISPLAY", ":99", 1);
  const MessageBox yes_no{false, "T", "Delete pass 2 ?", {"No", "Yes"}, 0, 0};
  const std::optional<int> answer = tool_message_box(yes_no);
  ::unsetenv("DISPLAY");
  // The tool is still on PATH, so the missing DISPLAY alone accounts for the empty answer.
  const std::optional<int> without_display = tool_message_box(yes_no);
  ::setenv("PATH", saved_path.c_str(), 1);
  // DISPLAY is already unset by now, so only a value that existed before needs restoring.
  if (old_display) ::setenv("DISPLAY", saved_display.c_str(), 1);
  EXPECT_EQ(answer, 0);  // the tool said No
  std::ifstream in(args);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("--default-cancel\n"), std::string::npos) << text.str();
  // The newline in the search marks the end of an argument, so a text split at its spaces would
  // not match.
  EXPECT_NE(text.str().find("--text=Delete pass 2 ?\n"), std::string::npos) << text.str();
  EXPECT_FALSE(without_display);  // not asked: the next layer's turn
}

TEST(FindOnPath, FindsExecutablesOnly) {
  // A tool that is not found becomes an empty string, which fails the comparison instead of
  // throwing; a found one must have an absolute path.
  EXPECT_EQ(find_on_path("sh").value_or("").substr(0, 1), "/");
  EXPECT_FALSE(find_on_path("no-such-dialog-tool-here"));
}

}  // namespace
}  // namespace dialogs_test
}  // namespace tv
