// The Voice page without its window: recognised words made speech text,
// drops sorted into the scan tray and the speech text, audio files named
// and numbered a page each, picture sizes, a Word document's summary and
// text, and a picture read by Tesseract.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "common/files/whole_file.h"
#include "common/process/process_runner.h"
#include "test_support.h"
#include "viewer/speech_ocr.h"
#include "viewer/speech_reading.h"
#include "viewer/speech_texts.h"
#include "viewer/word_document_text.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

ocr::OcrWord Word(const std::string& text, int line, float confidence = 90) {
  ocr::OcrWord w;
  w.Text = text;
  w.Line = line;
  w.Confidence = confidence;
  return w;
}

TEST(SpeechTexts, RecognisedWordsAreFixedDroppedAndEndTheirPage) {
  const struct {
    std::string word;
    bool split;
    std::string spoken;
  } words[] = {
      {"mci.", false, "incl."},           {"md.", false, "incl."},
      {"alll", false, ""},                {"III", false, ""},
      {"exam1", true, "exam-"},           {"exam1", false, "exam1"},
      {" datLirn ", false, "datum"},      {"a__b", false, "a b"},
      {"__", false, ""},                  {"ma\u00EEs", false, "mais"},
      {"fa\u00E7ade", false, "fasade"},   {"a__ __b", false, "a  b"},  // one pass over the blanks
  };
  for (const auto& c : words) EXPECT_EQ(FixSpokenOcrWord(c.word, c.split), c.spoken) << c.word;

  // A word ending its line in a letter and "1" is the first half of a split
  // word; numbers at a line's end stay, and so does the page's last word.
  const std::vector<ocr::OcrWord> page = {Word("Invoice", 0),     Word("4711", 0), Word("exam1", 0),
                                          Word("ple", 1),          Word("page", 1), Word("41", 1),
                                          Word("faint", 2, 20),    Word("mci.", 2), Word("end1", 2)};
  EXPECT_EQ(OcrWordsToSpeechText(page, 50), " Invoice 4711 exam- ple page 41 incl. end1<newpage>");
  EXPECT_EQ(OcrWordsToSpeechText(page, 10).find(" faint "), std::string(" Invoice 4711 exam- ple page 41").size());
  EXPECT_EQ(OcrWordsToSpeechText({}, 50), "<newpage>");
  EXPECT_EQ(CleanOcrSpeechText(" a_b -- c<newpage>"), " a b - c<newpage>");
}

TEST(SpeechTexts, NamesInTheScanTrayAndOfTheAudioFiles) {
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 5;
  at.tm_hour = 9;
  at.tm_min = 7;
  at.tm_sec = 3;
  at.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&at)) + std::chrono::milliseconds(45);
  EXPECT_EQ(DroppedFileName(when, 0, ".PNG"), "2026-12-05 09-07-03-045 0000.png");
  EXPECT_EQ(DroppedFileName(when, 12, ".pdf"), "2026-12-05 09-07-03-045 0012.pdf");
  EXPECT_EQ(DroppedPictureName(when, 3), "2026-12-05 09-07-03-045-0003.bmp");
  const struct {
    std::string prefix, base;
    int number;
    std::string type, name;
  } names[] = {{"/m/", "doc", 1, "MP3", "/m/doc (0001).mp3"},
               {"/m/day-", "doc", 12, "WAV", "/m/day-doc (0012).wav"},
               {"/m/", "", 2, "AIFF", "/m/ (0002).aiff"}};
  for (const auto& c : names) EXPECT_EQ(SpeechFileName(c.prefix, c.base, c.number, c.type), c.name);
}

TEST(SpeechTexts, AWordDocumentBeginsWithItsSummaryLines) {
  xls::DocumentSummary summary;
  summary.Title = "Annual plan";
  summary.Author = "Sales team";
  summary.Company = "ACME";
  summary.Subject = "  ab  ";  // 3 characters or fewer: left out
  EXPECT_EQ(WordDocumentSpeechText("We_grow  a\tlot.\r\n\r\nNext.", summary),
            "Title: Annual plan.\r\nAuthor: Sales team.\r\nACME.\r\nAnnual plan.\r\nWe grow a lot.\r\nNext.");
  EXPECT_EQ(WordDocumentSpeechText("Body", {}), "Body");
  EXPECT_EQ(CleanDroppedText("a_b  c"), "a b c");
}

TEST(SpeechOcr, PictureSizesFromTheirHeadersAndTheSizeRecognised) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR\0\0\x07\xd0\0\0\x05\xdc", 16);
  std::string bmp = "BM" + std::string(16, '\0');
  bmp += std::string("\x20\x03\0\0\x38\xff\xff\xff", 8);  // 800 wide, -200 high (top-down)
  std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x04xx", 8) + std::string("\xFF\xC0\0\x11\x08\x01\xF4\x02\x80\x03", 10);
  const struct {
    std::string name, bytes;
    std::optional<std::pair<int, int>> size;
  } files[] = {{"png", png, std::pair(2000, 1500)},
               {"bmp", bmp, std::pair(800, 200)},
               {"jpeg", jpeg, std::pair(640, 500)},
               {"text", "hello world, nothing here", std::nullopt},
               {"short png", png.substr(0, 20), std::nullopt}};
  for (const auto& f : files) EXPECT_EQ(PicturePixelSize(f.bytes), f.size) << f.name;
  const struct {
    int w, h, rw, rh;
  } sizes[] = {{2000, 1500, 2000, 1500}, {5000, 2500, 1920, 960}, {2500, 5000, 960, 1920}, {2600, 2600, 1920, 1920}};
  for (const auto& s : sizes)
    EXPECT_EQ(OcrPictureSize(s.w, s.h), std::pair(s.rw, s.rh)) << s.w << "x" << s.h;
}

class SpeechReading : public ::testing::Test {
 protected:
  SpeechReading() : prompter_(said_), shell_(said_), session_(rt_, prompter_, shell_) {
    session_.Folder = folder_.path();
  }
  std::string Said() {
    std::string text = said_.str();
    said_.str("");
    return text;
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_, outside_;
  Process rt_;
  std::ostringstream said_;
  ScriptedPrompter prompter_;
  ScriptedShell shell_;
  ViewerSession session_;
  SpeechPageState page_;
};

TEST_F(SpeechReading, OnlyAUserWithACommuteFolderHasThePage) {
  EXPECT_FALSE(CommuteFolderExists(folder_.path()));
  WriteFile(folder_.file("commute"), "a file is not the folder");
  EXPECT_FALSE(CommuteFolderExists(folder_.path()));
  fs::remove(folder_.file("commute"));
  fs::create_directories(folder_.file("commute"));
  EXPECT_TRUE(CommuteFolderExists(folder_.path()));
}

TEST_F(SpeechReading, FileTypesAndAStoredUnknownOneMeaningTheFirst) {
  const struct {
    std::string stored;
    int index;
  } types[] = {{"WAV", 0}, {"MP3", 1}, {"WMA", 2}, {"AIFF", 6}, {"FLAC", 0}, {"", 0}, {"mp3", 0}};
  for (const auto& t : types) EXPECT_EQ(ViewerSpeechFileTypeIndex(t.stored), t.index) << t.stored;
  // As espeak-ng lists them: its "en" is the voice of language en-gb.
  const std::vector<tts::Voice> voices = {{"Chinese (Mandarin, latin as English)", "sit/cmn", "cmn"},
                                          {"English (Caribbean)", "gmw/en-029", "en-029"},
                                          {"English (Great Britain)", "gmw/en", "en-gb"},
                                          {"Dutch", "gmw/nl", "nl"}};
  const struct {
    std::vector<tts::Voice> voices;
    std::string stored;
    int index;
  } choices[] = {{voices, "Dutch", 3}, {voices, "dutch", 2}, {voices, "", 2}, {{voices[0], voices[3]}, "x", 0},
                 {{voices[0], voices[1], voices[3]}, "", 1},
                 {{voices[3]}, "", 0}, {{}, "Dutch", -1}};
  for (const auto& c : choices) EXPECT_EQ(ViewerVoiceIndex(c.voices, c.stored), c.index) << c.stored;
  for (const std::string& format : ViewerSpeechFormats("VOX")) EXPECT_EQ(format.find("Stereo"), std::string::npos);
  EXPECT_GT(ViewerSpeechFormats("WAV").size(), ViewerSpeechFormats("VOX").size());
}

TEST_F(SpeechReading, DropsGoToTheScanTrayOrBecomeTheSpeechText) {
  const struct {
    std::vector<std::string> files;  // made in a folder outside the user's
    bool pictures;
    std::vector<std::string> tray;   // the tray's names after their time stamp
    std::string speech, last;
  } drops[] = {
      {{"a.PNG", "b.pdf", "c.tif", "d.jpg", "e.bmp"}, true, {"0000.png", "0001.pdf", "0002.tif", "0003.jpg", "0004.bmp"},
       "", "e.bmp"},
      {{"notes.txt"}, false, {}, "one two three", "notes.txt"},
      {{"notes.txt", "letter.rtf", "x.zip"}, false, {}, "{\\rtf1 A B}", "letter.rtf"},
      {{"x.zip"}, false, {}, "", ""},
  };
  for (const auto& d : drops) {
    fs::remove_all(folder_.file("Scan Tray"));
    page_.SpeechText.clear();
    session_.Log.LastTemporaryDocument.clear();
    std::vector<std::string> files;
    for (const std::string& name : d.files) {
      files.push_back(outside_.file(name));
      WriteFile(files.back(), name == "notes.txt" ? "one_two  three" : name == "letter.rtf" ? "{\\rtf1 A__B}" : "x");
    }
    EXPECT_EQ(DropFiles(session_, page_, files, std::chrono::system_clock::now()), d.pictures) << d.files[0];
    std::vector<std::string> tray;
    if (fs::exists(folder_.file("Scan Tray")))
      for (const std::string& name : Names(folder_.file("Scan Tray"))) tray.push_back(name.substr(24));
    EXPECT_EQ(tray, d.tray) << d.files[0];
    EXPECT_EQ(page_.SpeechText, d.speech) << d.files[0];
    EXPECT_EQ(d.last.empty() ? "" : fs::path(session_.Log.LastTemporaryDocument).filename().string(), d.last);
  }
  session_.Log.LastTemporaryDocument = "/x/doc.pdf";
  DropText(session_, page_, "dropped__text");
  EXPECT_EQ(page_.SpeechText, "dropped text");
  EXPECT_EQ(session_.Log.LastTemporaryDocument, "");
  session_.Log.LastTemporaryDocument = "/x/doc.pdf";
  const std::string picture = DroppedPicturePath(session_, 2, std::chrono::system_clock::now());
  EXPECT_EQ(fs::path(picture).parent_path(), fs::path(folder_.file("Scan Tray")));
  EXPECT_EQ(picture.substr(picture.size() - 9), "-0002.bmp");
  EXPECT_EQ(session_.Log.LastTemporaryDocument, "");
}

TEST_F(SpeechReading, SavingWritesAFileAPageNumberedPastThoseThatExist) {
  const std::string target = folder_.file("player/");
  rt_.settings.set(S::MP3File_Text, target);
  rt_.settings.set(S::FileFormat_Text, "MP3");
  session_.Log.LastTemporaryDocument = folder_.file("Temporary Documents/doc.pdf");
  const struct {
    std::vector<std::string> before, after;
  } runs[] = {{{}, {"doc (0001).mp3", "doc (0002).mp3"}},
              {{"doc (0001).mp3"}, {"doc (0001).mp3", "doc (0002).mp3", "doc (0003).mp3"}}};
  for (const auto& run : runs) {
    fs::remove_all(target);
    fs::create_directories(target);
    for (const std::string& name : run.before) WriteFile(target + name, "kept");
    std::vector<std::string> pages;
    SaveSpeechFiles(session_, page_, "one<newpage>two",
                    [&](const std::string& text, const std::string&) { pages.push_back(text); });
    EXPECT_EQ(pages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Names(target), run.after);
    for (const std::string& name : run.after) {
      const std::string bytes = ReadWholeFile(target + name).value_or("");
      if (bytes == "kept") continue;
      // An MP3 stream: ID3 or a frame sync.
      ASSERT_GE(bytes.size(), 2u) << name;
      EXPECT_TRUE(bytes.rfind("ID3", 0) == 0 || (static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                                 (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0))
          << name;
    }
  }
  EXPECT_NE(Said().find("SHELL open " + folder_.file("player")), std::string::npos);

  // A stored type the page does not offer writes the first, WAV; without a
  // target the files go into the user's folder.
  rt_.settings.set(S::FileFormat_Text, "FLAC");
  rt_.settings.set(S::MP3File_Text, "");
  session_.Log.LastTemporaryDocument.clear();
  SaveSpeechFiles(session_, page_, "hello", nullptr);
  EXPECT_EQ(ReadWholeFile(folder_.file(" (0001).wav")).value_or("").substr(0, 4), "RIFF");
  EXPECT_EQ(Said(), "");  // no folder opened, nothing failed
}

TEST_F(SpeechReading, AFailedPageSaysSoAndTheNextGoesOn) {
  rt_.settings.set(S::MP3File_Text, folder_.file("out/"));
  rt_.settings.set(S::FileFormat_Text, "WAV");
  // A document name too long for a file name: every page fails.
  session_.Log.LastTemporaryDocument = "/x/" + std::string(300, 'd') + ".pdf";
  SaveSpeechFiles(session_, page_, "one<newpage>two", nullptr);
  const std::string said = Said();
  std::size_t failures = 0;
  for (std::size_t at = said.find("PROMPT error: Failed to save file\\r\\n\\r\\n"); at != std::string::npos;
       at = said.find("PROMPT error: Failed to save file", at + 1))
    ++failures;
  EXPECT_EQ(failures, 2u) << said;
  session_.Log.LastTemporaryDocument = "/x/doc.pdf";
  SaveSpeechFiles(session_, page_, "one", nullptr);
  EXPECT_TRUE(fs::is_regular_file(folder_.file("out/doc (0001).wav")));
}

// Real components: Ghostscript draws the picture, Tesseract reads it.
TEST_F(SpeechReading, APictureInTheScanTrayIsReadAndRemoved) {
  fs::create_directories(folder_.file("Scan Tray"));
  WriteFile(outside_.file("page.ps"),
            "%!PS\n<< /PageSize [400 100] >> setpagedevice\n/Helvetica findfont 28 scalefont setfont\n"
            "20 40 moveto (Invoice 4711) show showpage\n");
  ProcessRequest gs;
  gs.Arguments = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r200",
                  "-sOutputFile=" + folder_.file("Scan Tray/2026-01-01 10-00-00-000 0000.png"), outside_.file("page.ps")};
  gs.Timeout = std::chrono::seconds(60);
  ASSERT_EQ(RunProcess(gs).ExitCode, 0);
  WriteFile(folder_.file("Scan Tray/kept.pdf"), "%PDF-1.4");
  const std::string text = OcrScanTray(folder_.file("Scan Tray"), "English", "50");
  EXPECT_EQ(text, " Invoice 4711<newpage>");
  EXPECT_EQ(Names(folder_.file("Scan Tray")), std::vector<std::string>{"kept.pdf"});
  EXPECT_EQ(OcrScanTray(folder_.file("Scan Tray"), "English", "50"), "");
}

// LibreOffice writes the Word document; AbiWord and libgsf read it.
TEST_F(SpeechReading, AWordDocumentIsReadWithItsSummary) {
  WriteFile(outside_.file("plan.fodt"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
            "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
            "<office:meta><dc:title>Annual plan</dc:title><meta:initial-creator>Sales team</meta:initial-creator>"
            "<dc:creator>Sales team</dc:creator></office:meta><office:body><office:text>"
            "<text:p>We grow_by ten percent.</text:p><text:p/><text:p>Second line.</text:p>"
            "</office:text></office:body></office:document>\n");
  ProcessRequest office;
  office.Arguments = {"soffice", "-env:UserInstallation=file://" + outside_.file("profile"), "--headless",
                      "--convert-to", "doc", "--outdir", outside_.file("out"), outside_.file("plan.fodt")};
  office.Environment = {"HOME=" + outside_.path()};
  office.Timeout = std::chrono::minutes(2);
  ASSERT_EQ(RunProcess(office).ExitCode, 0);
  const std::string doc = outside_.file("out/plan.doc");
  ASSERT_TRUE(fs::exists(doc));

  const xls::DocumentSummary summary = xls::ReadDocumentSummary(doc);
  EXPECT_EQ(summary.Title, "Annual plan");
  EXPECT_EQ(summary.Author, "Sales team");
  EXPECT_EQ(ReadWordDocumentText(doc), "We grow_by ten percent.\r\n\r\nSecond line.\r\n");

  EXPECT_TRUE(DropFiles(session_, page_, {doc}, std::chrono::system_clock::now()) == false);
  EXPECT_EQ(page_.SpeechText.rfind("Title: Annual plan.\r\nAuthor: Sales team.\r\nAnnual plan.\r\nWe grow by ten percent.\r\n", 0),
            0u)
      << page_.SpeechText;
  EXPECT_EQ(session_.Log.LastTemporaryDocument, doc);
  // Not a compound document: no summary, no text.
  WriteFile(outside_.file("fake.doc"), "plain text");
  EXPECT_EQ(xls::ReadDocumentSummary(outside_.file("fake.doc")).Title, "");
}

}  // namespace
}  // namespace zorv::test
