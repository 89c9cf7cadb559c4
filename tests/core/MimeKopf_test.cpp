/*
 * Checks how MIME fields are taken from an article head and from the header lines of a part.
 * MimeKopfFuerCache reduces a complete head to its MIME fields or returns an empty string;
 * MimeKopf is fed line by line and then asked for the name of a base64 file.
 */
#include "core/codec/MimeKopf.h"

#include <gtest/gtest.h>

namespace zelvarin::core {
namespace {

// A result needs base64 as transfer encoding and neither a multipart nor a message/partial type.
// Names and values match in any case, but are copied as written.
TEST(MimeKopfFuerCache, KeepsTheMimeFieldsOfASinglePartBase64Head) {
  struct Fall {
    const char* name;
    std::string kopf;
    std::string erwartet;
  };
  // Ordinary fields put before most cases; none of them may show up in a result.
  const std::string post = "Path: poster!not-for-mail\r\nFrom: Tester <t@example>\r\nNewsgroups: test.zelvarin\r\n"
                           "Subject: [ g.bin ] (001/001)\r\n";
  // A continuation line shares the fate of its field: "\tmore" goes with X-Note, while the folded
  // name stays with Content-Type. Output lines end in CRLF even for LF input, and a blank line
  // closes the result.
  const Fall faelle[] = {
      {"as uuenview writes one file per article",
       post + "MIME-Version: 1.0\r\nContent-Type: Application/Octet-Stream; name=\"g.bin\"\r\n"
              "Content-Transfer-Encoding: Base64\r\nMessage-ID: <a@b>\r\n",
       "MIME-Version: 1.0\r\nContent-Type: Application/Octet-Stream; name=\"g.bin\"\r\n"
       "Content-Transfer-Encoding: Base64\r\n\r\n"},
      {"folded fields keep their continuation lines",
       post + "Content-Type: application/octet-stream;\r\n\tname=\"a b.bin\"\r\nX-Note: x\r\n\tmore\r\n"
              "Content-Disposition: attachment;\r\n filename=\"a b.bin\"\r\ncontent-transfer-encoding: base64\r\n",
       "Content-Type: application/octet-stream;\r\n\tname=\"a b.bin\"\r\nContent-Disposition: attachment;\r\n"
       " filename=\"a b.bin\"\r\ncontent-transfer-encoding: base64\r\n\r\n"},
      {"lines end with LF alone", "Subject: s\nContent-Transfer-Encoding: base64\n",
       "Content-Transfer-Encoding: base64\r\n\r\n"},
      {"a multi-part body carries its own part headers",
       post + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"==b1\"\r\n"
              "Content-Transfer-Encoding: base64\r\n",
       ""},
      {"a partial message carries them in its first body",
       post + "MIME-Version: 1.0\r\nContent-Type: Message/Partial; number=1; total=2;\r\n\tid=\"x\"\r\n", ""},
      {"another encoding", post + "Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n", ""},
      {"no MIME fields", post, ""},
      {"fields after the head's end are not the head's", post + "\r\nContent-Transfer-Encoding: base64\r\n", ""},
  };
  for (const Fall& f : faelle) EXPECT_EQ(MimeKopfFuerCache(f.kopf), f.erwartet) << f.name;
}

// The filename of Content-Disposition beats the name of Content-Type, even when it comes first. A
// missing transfer encoding does not rule a file out, but x-uuencode does.
TEST(MimeKopf, NamesTheBase64FileOfAPart) {
  struct Fall {
    std::vector<std::string> zeilen;
    std::optional<std::string> datei;
  };
  const Fall faelle[] = {
      {{"Content-Type: application/octet-stream; name=\"n.bin\"", "Content-Transfer-Encoding: base64"}, "n.bin"},
      {{"Content-Disposition: attachment;", "\tfilename=\"d.bin\"", "Content-Type: a/b; name=n.bin"}, "d.bin"},
      {{"Content-Type: a/b; name=n.bin", "Content-Transfer-Encoding: x-uuencode"}, std::nullopt},
      {{"Content-Type: text/plain"}, std::nullopt},
  };
  for (const Fall& f : faelle) {
    // The object gathers state across lines, as a folded "\tfilename=" belongs to the line before
    // it, so each case needs a fresh one.
    MimeKopf k;
    for (const auto& z : f.zeilen) k.zeile(z);
    EXPECT_EQ(k.base64Datei(), f.datei) << testing::PrintToString(f.zeilen);
  }
}

}  // namespace
}  // namespace zelvarin::core
