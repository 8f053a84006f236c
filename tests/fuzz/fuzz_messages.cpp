// The host channel and the ranking block on any input: WMCopyData with any wParam answers 0 and
// closes only for code 2000; the notice and block builders keep their layouts.

#include <cstdint>
#include <cstring>
#include <string>

#include "app/fake_form.h"
#include "app/host_channel.h"
#include "fuzz_check.h"
#include "serverlink/ranking_block.h"

// The input works as a small script: one byte picks a case and the bytes after it supply the
// arguments. The form and the lists live through the whole loop, so the checks also hold after any
// earlier steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvash;
  testing::FakeForm f;
  f.form.FormCreate();
  std::size_t at = 0;
  // Past the end this yields 0, so a case cut short still gets all its arguments.
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  auto next32 = [&] {
    std::uint32_t v = 0;
    // Lowest byte first: 00 00 D0 07 gives 0x07D00000, whose upper half is 2000.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(next()) << (8 * i);
    return v;
  };

  int closes = 0;
  ranking::RankingLists lists;
  while (at < size) {
    switch (next() % 3) {
      case 0: {
        const std::uint32_t wParam = next32();
        FUZZ_CHECK(f.form.WMCopyData(wParam) == 0);
        // Only the upper 16 bits count here; any lower half goes with a closing code.
        closes += (wParam >> 16) == 2000 ? 1 : 0;
        FUZZ_CHECK(f.platform.closeRequests == closes);
        FUZZ_CHECK(f.form.ClosingByHost == (closes > 0));
        break;
      }
      case 1: {
        const auto code = static_cast<std::uint16_t>(next() | (next() << 8));
        std::string text;
        // The length byte is an upper limit, and the text may contain zero bytes.
        for (std::uint8_t n = next(); n > 0 && at < size; --n) text.push_back(static_cast<char>(next()));
        const app::HostNotice notice = app::BuildHostNotice(code, text);
        FUZZ_CHECK(notice.wParam == ((std::uint32_t{code} << 16) | 9u));
        FUZZ_CHECK(notice.block.size() == text.size() + 1);
        FUZZ_CHECK(notice.block.back() == std::byte{0});
        FUZZ_CHECK(std::memcmp(notice.block.data(), text.data(), text.size()) == 0);
        break;
      }
      default: {
        const auto c = ranking::CategoryAt(next() % 14);
        std::string name;
        for (std::uint8_t n = next() % 20; n > 0 && at < size; --n) name.push_back(static_cast<char>(next()));
        lists.InsertAndTrim(c, next32(), ranking::MakeRankEntry(name, next(), next(), next32()), 2000);
        const auto block = serverlink::BuildRankingBlock(c, lists[c]);
        // Three header bytes, then 21 per entry: two entries make 45. The count is stored low byte
        // first.
        FUZZ_CHECK(block.size() == 3 + 21 * static_cast<std::size_t>(lists[c].Count()));
        FUZZ_CHECK(std::to_integer<int>(block[0]) == ranking::Index(c));
        FUZZ_CHECK((std::to_integer<int>(block[1]) | (std::to_integer<int>(block[2]) << 8)) == lists[c].Count());
        break;
      }
    }
  }
  return 0;
}
