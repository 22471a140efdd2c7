// Writing text files: a line given in pieces is the same bytes as the line
// given whole, wherever the buffer fills.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "korva/run/text_file.h"
#include "support/file_bytes.h"
#include "support/run_host.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

TEST(TextWriting, ALineInPiecesIsTheLineWholeAcrossBufferEndsAndLongLines) {
  TempDir tmp;
  RunHost host(tmp.path());
  auto whole = run::TextFile::create(host.files(), "C:\\WHOLE.TXT").orThrow("test:create");
  auto pieces = run::TextFile::create(host.files(), "C:\\PIECES.TXT").orThrow("test:create");
  std::string expected;
  // Lines of growing length, so that the buffer's end falls at every place
  // within a line; the last ones are longer than the buffer itself.
  for (std::size_t n = 0; n < 700; ++n) {
    const std::string first(n % 37, static_cast<char>('a' + n % 26));
    const std::string second = std::to_string(n);
    const std::string third(n < 690 ? n : 9000 + n, '\xBA');
    const std::array<std::string_view, 4> parts = {first, {}, second, third};
    whole.writeLine(first + second + third);
    pieces.writeLine(parts);
    expected += first + second + third + "\r\n";
  }
  whole.close();
  pieces.close();
  EXPECT_EQ(readFileText(tmp / "WHOLE.TXT"), expected);
  EXPECT_EQ(readFileText(tmp / "PIECES.TXT"), expected);
}

}  // namespace
}  // namespace korva::test
