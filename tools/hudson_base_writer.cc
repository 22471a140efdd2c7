/*
 * Writes a synthetic Hudson message base in one pass and notes its totals in the board. Each round
 * of the loop picks a message number, builds the text records, fills a header and appends to the
 * four open files, while an info record collects the counts. That record is written after the
 * loop, when its totals are known. All random draws share one generator, so adding, dropping or
 * moving a draw changes the messages that follow.
 */
#include "tools/hudson_base_writer.h"

#include <array>
#include <stdexcept>

#include "korva/radata/hudson_records.h"
#include "tools/buffered_writer.h"
#include "tools/synthetic_text.h"

namespace korva::fixture {
namespace {

using radata::MessageHeaderRecord;
using radata::MessageIndexRecord;
using radata::MessageInfoRecord;
using radata::MessageTextRecord;
using radata::MessageToIndexRecord;

constexpr std::uint32_t kMostMessages = 32767;
constexpr std::uint32_t kMostTextRecords = 65534;
constexpr std::uint32_t kHighestNumber = 65535;

// Gives the last two decimal digits with a leading zero: 7 becomes "07" and 123 becomes "23".
std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + char('0' + n % 10);
}

// The message text as stored: lines ended by 141 and 13, cut into records
// of 255 bytes, the last one padded with blanks.
std::vector<MessageTextRecord> textRecords(SeededRandom& rng) {
  std::string stream;
  const unsigned lines = 1 + rng.below(rng.percent(25) ? 8 : 3);
  for (unsigned l = 0; l < lines; ++l) stream += descriptionLine(rng, 4 + rng.below(8)) + "\x8D\r";
  std::vector<MessageTextRecord> records;
  // A stream of 300 bytes gives two records: 255 bytes, then 45 bytes and 210 blanks. The stream
  // holds at least one line ending, so a message never has zero records.
  for (std::size_t at = 0; at < stream.size(); at += 255) {
    std::string piece = stream.substr(at, 255);
    piece.resize(255, ' ');
    MessageTextRecord r;
    r.text.assign(piece);
    records.push_back(r);
  }
  return records;
}

}  // namespace

void writeHudsonBase(GeneratedBoard& board, const BoardPlan& spec, const std::vector<std::string>& names) {
  if (spec.hudsonMessages > kMostMessages)
    throw std::runtime_error("a Hudson base holds at most " + std::to_string(kMostMessages) + " messages");
  // A stream of its own, so that the rest of the board is the same with or
  // without messages.
  SeededRandom rng(spec.seed * 7919u + 4);
  BufferedWriter idx(board.hostPath(board.messageBase + "MSGIDX.BBS"));
  BufferedWriter toIdx(board.hostPath(board.messageBase + "MSGTOIDX.BBS"));
  BufferedWriter hdr(board.hostPath(board.messageBase + "MSGHDR.BBS"));
  BufferedWriter txt(board.hostPath(board.messageBase + "MSGTXT.BBS"));

  MessageInfoRecord info;
  std::uint32_t number = 0;
  std::uint32_t textCount = 0;
  // Clamped to 1 to 200: with zero there would be no area to draw, and the number must fit the
  // header's one-byte area field.
  const std::uint32_t areas = std::min<std::uint32_t>(std::max<std::uint32_t>(spec.messageAreas, 1), 200);
  for (std::uint32_t m = 0; m < spec.hudsonMessages; ++m) {
    number += 1;
    // A gap skips one to three numbers: after message 4 comes 5, or 6, 7 or 8 when there is a gap.
    if (rng.percent(spec.deletedMessagePercent)) number += 1 + rng.below(3);
    if (number > kHighestNumber)
      throw std::runtime_error("message numbers of the Hudson base run past 65535");
    const auto text = textRecords(rng);
    // Keeps the total within 65534, so the 16-bit casts of the first record and the record count
    // below lose nothing.
    if (textCount + text.size() > kMostTextRecords)
      throw std::runtime_error("the Hudson base's text runs past 65534 records");

    const std::uint32_t area = 1 + rng.below(areas);
    MessageHeaderRecord h;
    h.number = static_cast<std::uint16_t>(number);
    h.firstTextRecord = static_cast<std::uint16_t>(textCount);
    h.textRecords = static_cast<std::uint16_t>(text.size());
    // Area types cycle as in MESSAGES.RA: area b has type b mod 3.
    h.attribute = area % 3 == 2 ? MessageHeaderRecord::kPostedAttributeAreaType2
                                : MessageHeaderRecord::kPostedAttribute;
    h.timesRead = static_cast<std::uint16_t>(rng.below(20));
    h.area = static_cast<std::uint8_t>(area);
    // The added 1 makes the oldest day reachable and keeps the range above zero: a maximum age of
    // 30 gives 0 to 30 days back.
    const DateTime when = addDays(spec.today, -static_cast<int>(rng.below(spec.maxAgeDays + 1)));
    h.time.assign(twoDigits(static_cast<int>(rng.below(24))) + ":" +
                  twoDigits(static_cast<int>(rng.below(60))));
    h.date.assign(dateText(when));
    const std::string from =
        names.empty() ? spec.sysopName : names[rng.below(static_cast<std::uint32_t>(names.size()))];
    const std::string to =
        names.empty() || rng.percent(30) ? "All" : names[rng.below(static_cast<std::uint32_t>(names.size()))];
    h.to.assign(to);
    h.from.assign(from);
    h.subject.assign(descriptionLine(rng, 2 + rng.below(4), 72));

    MessageIndexRecord i;
    i.number = h.number;
    i.area = h.area;
    MessageToIndexRecord t;
    t.to.assign(to);
    // The index, recipient index and header files each get one record per message, so the same
    // position in all three means the same message.
    idx.write(i.encode());
    toIdx.write(t.encode());
    hdr.write(h.encode());
    for (const auto& r : text) txt.write(r.encode());
    // Advanced only after the header took the old value: if the first message uses two records,
    // the second starts at record 2.
    textCount += static_cast<std::uint32_t>(text.size());

    if (m == 0) info.lowMessage = h.number;
    ++info.totalMessages;
    ++info.areaMessages[area - 1];
  }
  info.highMessage = static_cast<std::uint16_t>(number);
  idx.close();
  toIdx.close();
  hdr.close();
  txt.close();
  writeWholeFile(board.hostPath(board.messageBase + "MSGINFO.BBS"), info.encode());
  board.hudsonMessages = spec.hudsonMessages;
  board.highMessage = info.highMessage;
  board.textRecords = textCount;
}

}  // namespace korva::fixture
