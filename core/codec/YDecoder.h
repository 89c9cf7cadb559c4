#pragma once
// yEnc decoder: turns the cached article bodies of one posted file (one
// article per input file, in any order) into the file they carry. Each part is
// written at its offset in the output file, CRC-32 of every part and file is
// computed and compared with the stated one, and events report part starts,
// part ends and finished files.
//
// The decoder runs synchronously in the calling thread; every event is called
// in that thread. One decoder serves one run: fill InputFileList, set
// OutputPath, call setActive(true) (or DecodeFile()).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/YencKern.h"
#include "core/codec/YencKeyword.h"

namespace zelvarin::core {

// The three errors of a run: "Insufficient memory to allocate buffers",
// "Input file not found: %s", "Could not create output file: %s". File-system
// errors while reading or writing are raised as EyDecoder too.
class EyDecoder : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TyDecoder {
 public:
  TyDecoder();
  ~TyDecoder();
  TyDecoder(const TyDecoder&) = delete;
  TyDecoder& operator=(const TyDecoder&) = delete;

  // Read/write properties.
  std::vector<std::string> InputFileList;  // full paths, processed in order
  std::string OutputPath;                  // folder for the output files
  bool DecodeToInputFolder = false;        // true: each input file's folder

  // Setting true runs DecodeFile at once (errors pass to the caller); false
  // does nothing.
  void setActive(bool active);
  bool Active() const { return active_; }

  // Decodes every file of InputFileList. The list may be emptied by an event
  // handler: the run then ends after the current input file.
  void DecodeFile();

  // The byte-decoding routine (the fast one by default; the reference one for
  // comparisons and the benchmark).
  void setKern(yenc::Kern kern);
  yenc::Kern kern() const { return kern_; }

  // Read-only properties.
  const std::string& InputFileName() const { return inputFileName_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  bool FileCorrupt() const { return fileCorrupt_; }
  const std::string& CorruptReason() const { return corruptReason_; }
  const std::string& Filename() const { return filename_; }
  std::int32_t TotalParts() const { return totalParts_; }
  std::int32_t PartNo() const { return partNo_; }
  std::int64_t PartCRC32() const { return partCRC32_; }
  std::int64_t CalcPartCRC32() const { return calcPartCRC32_; }
  std::int64_t PartSize() const { return partSize_; }
  std::int64_t FileCRC32() const { return fileCRC32_; }
  std::int64_t CalcFileCRC32() const { return calcFileCRC32_; }
  std::int64_t FileSize() const { return fileSize_; }
  bool MultiPart() const { return multiPart_; }

  // The files the last run put into the output folder: the path each was
  // meant for (OutputFileName) and the one it got. A file already there is
  // never replaced: the output takes the first free name "name (2).ext", ...
  struct Ablage {
    std::string gewuenscht, datei;
  };
  const std::vector<Ablage>& Abgelegt() const { return abgelegt_; }

  // Events; all optional.
  // At the start of every input file with 0 and about every 150000 input bytes;
  // setting `abort` ends the run with no further event.
  std::function<void(std::uint16_t percent, bool& abort)> OnProgress;
  // At each part line when the begin line stated a part number.
  std::function<void(const std::string& filename, std::int32_t partNo)> OnStartPart;
  // At each end line of a multi-part file.
  std::function<void(const std::string& filename, std::int32_t partNo, bool corrupt)>
      OnDonePart;
  // When a file is done.
  std::function<void(const std::string& filename, std::int64_t filesize, bool corrupt,
                     bool complete)>
      OnDoneDecode;
  // "No yEncoded data found in input file: <path>".
  std::function<void(const std::string& msg)> OnNotice;
  // A trace of every step.
  std::function<void(const std::string& msg)> OnDebugMessage;

 private:
  struct Run;
  struct PartInfo;
  friend struct Run;

  bool active_ = false;
  yenc::Kern kern_;
  std::string inputFileName_, outputFileName_;
  bool fileCorrupt_ = false;
  std::string corruptReason_;
  std::string filename_;
  std::int32_t totalParts_ = -1, partNo_ = -1;
  std::int64_t partCRC32_ = -1, calcPartCRC32_ = -1, partSize_ = -1;
  std::int64_t fileCRC32_ = -1, calcFileCRC32_ = -1, fileSize_ = -1;
  bool multiPart_ = false;
  std::vector<Ablage> abgelegt_;
};

}  // namespace zelvarin::core
