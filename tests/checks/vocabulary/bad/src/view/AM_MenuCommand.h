// A vocabulary header spells out its numbers: the check passes over it.
struct AM_MenuCommand {
  static constexpr std::uint32_t own(std::int32_t number) {
    return (std::uint32_t(number) << 16) | 5u;
  }
  static constexpr std::int32_t kindOf(std::uint32_t value) {
    return std::int32_t(value & 0xFFFFu);
  }
};
