#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AM_BinaryText.h"
#include "LogCapture.h"

namespace binary_text_test_cpp {
namespace {

namespace {

std::string encode(const std::vector<std::uint8_t>& block) {
  std::string out(binaryTextBound(block.size()), '\0');
  const std::size_t n = encodeBinaryText(out.data(), out.size(), block.data(), block.size());
  EXPECT_GT(n, 0u);
  out.resize(n);
  return out;
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

bool decode(const std::string& text, std::vector<std::uint8_t>& out, std::size_t declared) {
  out.assign(declared + 8, 0xEE);  // guard bytes behind the declared size
  return decodeBinaryText(out.data(), text.c_str(), text.size(), declared);
}

// The data part of an encoded text: what follows the "!" up to the "=".
std::string dataPart(const std::string& text) {
  std::string flat;
  for (char c : text)
    if (c != '\n') flat += c;
  const auto bang = flat.find('!');
  return flat.substr(bang + 1, flat.find('=') - bang - 1);
}

}  // namespace

TEST(BinaryText, GoldenEncodingOfThreeBytes) {
  EXPECT_EQ(encode(bytes("abc")),
            "?aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:aaaaaaaa:\n"
            "aaaaaaaa:aaaaaaaa:aaaaaaaa:gb:gc:gd:aa:ab:ac:ad:ae:af:ag:ah:ai:a\n"
            "j:ak:al:am:an:ao:ap:ba:bb:bc:bd:be:bf:bg!ABC=15300");
}

TEST(BinaryText, TheFirstLineOfTheDefaultStateSection) {
  // The built-in default state's section begins with the seven most frequent words of its chunk
  // records: the record magic "cbMA", sizes of 32 and 1 bytes and four float patterns. A block
  // of records whose words are that frequent, in that order, starts with the same line.
  const std::uint32_t words[7] = {0x414D6263u, 0x20u,       0x01u,      0x012C902Cu,
                                  0xAC576350u, 0x37FF3700u, 0x37FF3737u};
  std::vector<std::uint8_t> block;
  auto put = [&](std::uint32_t w) {
    for (int i = 0; i < 4; ++i) block.push_back(std::uint8_t(w >> (8 * i)));
  };
  // Word k appears 40 - k times, spread over the block; other words fill in between.
  for (int round = 0; round < 40; ++round) {
    for (int k = 0; k < 7; ++k)
      if (round < 40 - k) put(words[k]);
    put(0x10000u + std::uint32_t(round));  // each once
  }
  const std::string text = encode(block);
  EXPECT_EQ(text.substr(0, 65),
            "?gdgceneb:caaaaaaa:abaaaaaa:cmjacmab:fagdfhkm:aadhppdh:dhdhppdh:\n");
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(decode(text, out, block.size()));
  out.resize(block.size());
  EXPECT_EQ(out, block);
}

TEST(BinaryText, TokensForLongsRunsAndUnalignedBlocks) {
  EXPECT_EQ(dataPart(encode(std::vector<std::uint8_t>(8, 0))), "q1");
  // Not a multiple of four: no long tokens, the zero bytes run as one reference byte.
  EXPECT_EQ(dataPart(encode(std::vector<std::uint8_t>(9, 0))), "A8");
  EXPECT_EQ(dataPart(encode(bytes("xxxxxy"))), "A4B");
  // A frequent word becomes reference long 0 and repeats with its count.
  std::vector<std::uint8_t> words;
  for (int i = 0; i < 3; ++i) words.insert(words.end(), {1, 2, 3, 4});
  EXPECT_EQ(dataPart(encode(words)), "q2");
}

TEST(BinaryText, LinesHoldSixtyFourCharacters) {
  std::vector<std::uint8_t> block(3000);
  std::mt19937 rng(7);
  for (auto& b : block) b = std::uint8_t(rng());
  const std::string text = encode(block);
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    if (nl == std::string::npos) {
      EXPECT_LE(text.size() - start, 64u);
      break;
    }
    EXPECT_EQ(nl - start, 64u);
    start = nl + 1;
  }
}

TEST(BinaryText, RandomBlocksRoundTrip) {
  std::mt19937 rng(42);
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = rng() % 10241;
    std::vector<std::uint8_t> block(n);
    // Mix of noise, runs and repeated words so every token kind appears.
    for (std::size_t i = 0; i < n; ++i) {
      const auto mode = (i / 64) % 3;
      block[i] = mode == 0   ? std::uint8_t(rng())
                 : mode == 1 ? std::uint8_t(i / 200)
                             : std::uint8_t(i % 4 * 17);
    }
    const std::string text = encode(block);
    ASSERT_LE(text.size(), binaryTextBound(n));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(decode(text, out, n)) << "n=" << n;
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin())) << "n=" << n;
    EXPECT_EQ(out[n], 0xEE);
    EXPECT_TRUE(decodeBinaryText(nullptr, text.c_str(), text.size(), n));
  }
}

TEST(BinaryText, DamageIsRefusedButWhitespaceIsNot) {
  trx_test::LogCapture log;
  const std::vector<std::uint8_t> block = bytes("the quick brown fox jumps over the lazy dog");
  std::string text = encode(block);
  std::vector<std::uint8_t> out;

  std::string spaced = "$$$$ 43\n";
  for (char c : text) {
    spaced += c;
    if (c == 'A' || c == ':') spaced += " \r\n\t";
  }
  ASSERT_TRUE(decode(spaced, out, block.size()));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin()));

  std::string damaged = text;
  const auto pos = damaged.find('!') + 2;
  damaged[pos] = damaged[pos] == 'B' ? 'C' : 'B';
  out.assign(block.size(), 0x55);
  EXPECT_FALSE(decodeBinaryText(out.data(), damaged.c_str(), damaged.size(), block.size()));
  EXPECT_TRUE(log.contains("Checksum mismatch: "));
  EXPECT_EQ(out, std::vector<std::uint8_t>(block.size(), 0x55));  // nothing written
}

TEST(BinaryText, DeclaredSizeBoundsTheOutput) {
  trx_test::LogCapture log;
  const std::vector<std::uint8_t> block(100, 7);
  const std::string text = encode(block);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(decode(text, out, 50));
  EXPECT_TRUE(log.contains("BUG! - bytesExpanded > maxBytes"));
  for (std::size_t i = 50; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
}

TEST(BinaryText, MalformedSectionsFail) {
  trx_test::LogCapture log;
  std::vector<std::uint8_t> out(16);
  struct Case {
    std::string text;
    const char* logged;
  } cases[] = {
      {"no question mark", nullptr},
      {"?aaaaaaaa:", nullptr},  // no "="
      {"?ab:ac=" + std::to_string(63 + 'a' + 'b' + ':' + 'a' + 'c'), "reached EOF too early!"},
      {"?aaaaaaaaaaaaaaaa!=" + std::to_string(63 + 16 * 'a' + '!'), nullptr},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_FALSE(decodeBinaryText(out.data(), c.text.c_str(), c.text.size(), 16)) << c.text;
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.text << ": " << log.text();
    }
  }
  // Eleven reference longs.
  std::string eleven = "?";
  for (int i = 0; i < 11; ++i) eleven += "aaaaaaaa:";
  eleven += "!";
  std::uint32_t sum = 0;
  for (char ch : eleven) sum += std::uint8_t(ch);
  eleven += "=" + std::to_string(sum);
  log.clear();
  EXPECT_FALSE(decodeBinaryText(out.data(), eleven.c_str(), eleven.size(), 16));
  EXPECT_TRUE(log.contains("more than 10 reference longs!"));
  // A number where a token must start.
  std::string number = encode(bytes("ab"));
  number.insert(number.find('!') + 1, "5");
  sum = 0;
  for (char ch : number.substr(0, number.find('=')))
    if (std::uint8_t(ch) > 0x20) sum += std::uint8_t(ch);
  number = number.substr(0, number.find('=') + 1) + std::to_string(sum);
  log.clear();
  EXPECT_FALSE(decodeBinaryText(out.data(), number.c_str(), number.size(), 16));
  EXPECT_TRUE(log.contains("BUG! - Number identifier omitted by previous action"));
}

TEST(BinaryText, EncoderRefusesTooSmallOutput) {
  const auto block = bytes("abcdef");
  std::string out(20, '\0');
  EXPECT_EQ(encodeBinaryText(out.data(), out.size(), block.data(), block.size()), 0u);
}

}  // namespace
}  // namespace binary_text_test_cpp
