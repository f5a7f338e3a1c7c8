#include "control/ui/desktop_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tv {
namespace {

const std::vector<FileFilter> kFilters = {{"Fontes", {"tarvenel", "ttf"}}, {"Revue", {"json"}}};

TEST(FileDialogCommands, ZenityAndKDialogArgumentVectors) {
  EXPECT_EQ(open_files_command(DialogTool::Zenity, "Ouvrir", kFilters, true),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Ouvrir", "--multiple",
                                      "--separator=\n", "--file-filter=Fontes | *.tarvenel *.ttf",
                                      "--file-filter=Revue | *.json"}));
  EXPECT_EQ(open_files_command(DialogTool::KDialog, "Ouvrir", kFilters, false),
            (std::vector<std::string>{"kdialog", "--title", "Ouvrir", "--getopenfilename", ".",
                                      "*.tarvenel *.ttf|Fontes\n*.json|Revue"}));
  EXPECT_EQ(choose_folder_command(DialogTool::Zenity, "UFO"),
            (std::vector<std::string>{"zenity", "--file-selection", "--directory", "--title=UFO"}));
  EXPECT_EQ(save_file_command(DialogTool::Zenity, "Exporter", "revue; rm -rf ~.json", kFilters[1]),
            (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                      "--title=Exporter", "--filename=revue; rm -rf ~.json",
                                      "--file-filter=Revue | *.json"}));
}

TEST(OutputPaths, OneALineWithoutEmptyLines) {
  EXPECT_EQ(output_paths("/a/b.ttf\n/c d/e.otf\n"),
            (std::vector<std::string>{"/a/b.ttf", "/c d/e.otf"}));
  EXPECT_EQ(output_paths("/x\r\n\n"), (std::vector<std::string>{"/x"}));
  EXPECT_TRUE(output_paths("").empty());
}

TEST(RunTool, OutputExitCodeAndCrash) {
  const ToolRun ok = run_tool({"/bin/sh", "-c", "printf '/a\\n/b'"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.output, "/a\n/b");
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "exit 1"}).exit_code, 1);  // cancelled
  EXPECT_EQ(run_tool({"/bin/sh", "-c", "kill -SEGV $$"}).exit_code, -1);  // crashed
  EXPECT_EQ(run_tool({"no-such-dialog-tool-here"}).exit_code, 127);
}

TEST(DesktopDialogs, WithoutAnyToolSaysSoAndChoosesNothing) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", "/nonexistent", 1);
  DesktopDialogs dialogs;
  std::vector<std::string> notices;
  dialogs.set_notice_sink([&](const std::string& t) { notices.push_back(t); });
  EXPECT_TRUE(dialogs.open_files("Ouvrir", kFilters, true).empty());
  dialogs.set_english(true);
  EXPECT_FALSE(dialogs.choose_folder("UFO"));
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0],
            "aucune boîte de dialogue de fichiers n'est disponible : installez zenity ou kdialog");
  EXPECT_EQ(notices[1], "no file dialog is available: install zenity or kdialog");
}

TEST(FindOnPath, FindsExecutablesOnly) {
  EXPECT_EQ(find_on_path("sh").value_or("").substr(0, 1), "/");
  EXPECT_FALSE(find_on_path("no-such-dialog-tool-here"));
}

}  // namespace
}  // namespace tv
