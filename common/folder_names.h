// Every system folder and file name, spelled once. Paths are built with '/'.
#pragma once

#include <string_view>

namespace zorv::names {

// Program-level folders (under the program folder or the data root).
inline constexpr std::string_view ZorvTemp = "zorvtemp";
inline constexpr std::string_view ZorvTempEmail = "zorvtempemail";
inline constexpr std::string_view ZorvTempFax = "zorvtempfax";
// The fax server's command files, in zorvtempfax beside the port folders:
// they outlive the job, whose folders are emptied before the server reads them.
inline constexpr std::string_view FaxServerCommandFolder = "faxserver";
inline constexpr std::string_view ZorvLog = "zorvlog";
inline constexpr std::string_view ZorvData = "zorvdata";
inline constexpr std::string_view ZorvData1 = "zorvdata1";
inline constexpr std::string_view ZorvScan = "zorvscan";
inline constexpr std::string_view ZorvScanProcessed = "zorvscan/Processed";
inline constexpr std::string_view ZorvPrint = "zorvprint";
inline constexpr std::string_view ZorvVoice = "zorvvoice";
// The system's own fax queue: one folder per queued fax (fax_queue.h).
inline constexpr std::string_view ZorvFaxQueue = "zorvfaxqueue";
inline constexpr std::string_view ZorvOverlays = "zorvoverlays";
inline constexpr std::string_view ZorvAttachments = "zorvattachments";
inline constexpr std::string_view ZorvBackup = "zorvbackup";
inline constexpr std::string_view ZorvGs = "zorvgs";
inline constexpr std::string_view UserData = "userdata";
inline constexpr std::string_view SupportingDocuments = "Supporting Documents";
inline constexpr std::string_view Letterheads = "letterheads";
inline constexpr std::string_view SetupFolder = "vdd";
inline constexpr std::string_view CommonUserFolder = "Common";
inline constexpr std::string_view AllUsersFolder = "ALL";
inline constexpr std::string_view DefaultUser = "DEFAULT USER";

// Files.
inline constexpr std::string_view SpoolFileName = "spoolfile.txt";
inline constexpr std::string_view LogQueueFileName = "log.txt";
inline constexpr std::string_view HoldLockFileName = "holdit.txt";
// The console's job list between runs (zorvlog), and the all-time job table
// of the ALL user folder beside its monthly log<yyyymm>.txt.
inline constexpr std::string_view JobLogArchiveFileName = "zorvlogall.txt";
inline constexpr std::string_view AllTimeJobTableName = "logall.txt";
inline constexpr std::string_view ConsoleLockFileName = "busy.txt";
inline constexpr std::string_view WriteTestFileName = "testaccess.txt";
inline constexpr std::string_view ColourWordFileName = "temp2.xml";
inline constexpr std::string_view SetupUserFileName = "vdd.ini";
inline constexpr std::string_view StorageModeFileName = "xml.txt";
inline constexpr std::string_view CompaniesFileName = "companies.txt";
// The LPD/LPR server's settings and account table, in the program folder.
inline constexpr std::string_view LpdSettingsFileName = "ScrivaneLPDLPRStorage.ini";
inline constexpr std::string_view LpdAccountsFileName = "ScrivaneLPDUsers.txt";
// The LPD/LPR server's single-instance lock, in zorvtemp.
inline constexpr std::string_view LpdLockFileName = "ScrivaneLPDLPR.lck";
// The fax gateway's settings (in zorvdata of the program folder) and its
// single-instance lock (in zorvtemp).
inline constexpr std::string_view FaxGatewaySettingsFileName = "ScrivaneT37.ini";
inline constexpr std::string_view FaxGatewayLockFileName = "ScrivaneT37.lck";
// The voice program's settings (in zorvdata of the program folder) and its
// single-instance lock (in zorvtemp).
inline constexpr std::string_view VoiceSettingsFileName = "ZORVVoice.ini";
inline constexpr std::string_view VoiceLockFileName = "ScrivaneZORVVoice.lck";
// The gateway's copy of the fax being mailed, in zorvtempfax.
inline constexpr std::string_view FaxGatewayDocumentName = "document.tif";
// The per-user counter of archived fax copies, in "Temporary Documents".
inline constexpr std::string_view FaxCounterFileName = "faxcounter.txt";
inline constexpr std::string_view PathMapFileName = "pathmap.txt";
inline constexpr std::string_view LoginFileName = "login.txt";
inline constexpr std::string_view UserPathFileName = "userpath.txt";
inline constexpr std::string_view ServiceInstalledMarkerName = "ServiceInstalled.Ini";
inline constexpr std::string_view Unit4MarkerName = "unit4.txt";
inline constexpr std::string_view SapB1MarkerName = "sapb1.txt";
inline constexpr std::string_view TerminateMarkerName = "terminate";
// A document's wait command: seconds to wait before printing (in zorvprint).
inline constexpr std::string_view WaitFileName = "wait.txt";
// The invoice brand's test delivery address and mail account, beside the program.
inline constexpr std::string_view InvoiceTestAddressFileName = "dev.txt";

// Working files of document analysis in the job's port folder; the PDFs
// carry the brand's file prefix in front.
inline constexpr std::string_view JobPdfName = "temp.pdf";
inline constexpr std::string_view OcrPdfName = "tempocr.pdf";
// The barcode pages stamped over a document, and the stamped document.
inline constexpr std::string_view BarcodePagesFileName = "tempbarcodes.pdf";
inline constexpr std::string_view StampedPdfName = "tempnew.pdf";
inline constexpr std::string_view ConvertPdfName = "convert.pdf";
inline constexpr std::string_view ExtractorOutputBase = "temp";
inline constexpr std::string_view PageTextRecordsFileName = "temp.xml";
inline constexpr std::string_view ExtractorCopyFileName = "temprgb.txt";
inline constexpr std::string_view TranslatedRecordsFileName = "temp1.xml";
inline constexpr std::string_view PageValuesFileName = "temp3.txt";
// The search-and-replace tool's output when command texts leave PCL data.
inline constexpr std::string_view PclPatchOutputName = "temp1.pcl";
// The ports' resident converters, beside the port folders: one folder per
// port (its socket, lock and each conversion's own folder), which outlives
// the jobs because the converter does.
inline constexpr std::string_view ResidentConverters = ".resident";

// The user folder tree.
inline constexpr std::string_view OutputTray = "Output Tray";
inline constexpr std::string_view OutputPdf = "Output.pdf";
inline constexpr std::string_view ScanTray = "Scan Tray";
inline constexpr std::string_view TemporaryDocuments = "Temporary Documents";
inline constexpr std::string_view MapiMail = "MapiMail";
// The hand-over file of one mail for the client viewer, in its MapiMail job
// folder: written under the temporary name, then renamed.
inline constexpr std::string_view MapiMailFileName = "MapiMail.txt";
inline constexpr std::string_view MapiMailTempName = "MapiMail.tmp";
// The report of a failed hand-over to the signing service, in the job's folder.
inline constexpr std::string_view SigningErrorReportName = "Error Log.htm";
inline constexpr std::string_view LinkDocuments = "LinkDocuments";
inline constexpr std::string_view PrintFolder = "Print";
inline constexpr std::string_view AttachmentsFolder = "Attachments";

}  // namespace zorv::names
