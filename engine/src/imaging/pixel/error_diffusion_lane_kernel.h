// The lane kernel of error diffusion, written once for every vector width.
//
// Included by the file of each instruction set inside an unnamed namespace,
// after `#pragma GCC target` has named the set: everything here is then that
// file's own and built for its set alone, so no function built for a wider
// set can stand in for a narrower one's. It includes nothing, so that no
// shared header is first read under the pragma; the including file brings
// <algorithm>, <cstdint>, <cstring>, <type_traits>, the intrinsics and
// error_diffusion_lanes.h first, and defines its `Lanes` operations after it
// (they may use the byte helpers here).
//
// Lines are the lanes of the vectors, each line two pixels behind the line
// before: at step s the line k of the group works on pixel s - 2k. A line's
// upper errors are then the line before's errors of the last three steps, so
// the whole recurrence stays in registers; only the line above the group is
// read from its row, and only the group's last line's errors are stored, the
// one row the next group reads. One step of a vector is a long chain of
// dependent operations: further vectors (the next lines, fed by the vector
// before's last lane of the step before) give the processor independent work
// beside it.
//
// `Lanes` gives the vector type V of kLanes 16-bit lanes, kAlign, and Load,
// Store, Set1, Add, Sub, And, AndNot, Or, CmpGt, CmpEq, ShiftLeft<n>,
// ShiftRight<n> (arithmetic), ShiftInLane(lanes, before) (lanes moved up one,
// lane 0 from before's last), ShiftInValue(lanes, value), LastLane; for the
// bytes, UnpackLo8/Hi8 and UnpackLo32/Hi32 (within each 128-bit half), Packs
// (16-bit to 8-bit, saturated, within each half), and LoadLanePairs and
// StoreLanePairs, which move the eight bytes of lanes 2i and 2i + 1 (and of
// 2i + 8 and 2i + 9 in a second half) between a vector and their lines.

// Eight bytes from anywhere, as one 64-bit value.
inline long long EightBytes(const void* from) {
  long long value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

// Eight rows of eight bytes, held in pairs (rows 2i and 2i + 1 in the low
// and high eight bytes of p[i], in each 128-bit half on its own), transposed
// in place: afterwards p[i] holds columns 2i and 2i + 1 the same way.
template <class Lanes>
void TransposePairs(typename Lanes::V (&p)[4]) {
  using V = typename Lanes::V;
  const V a0 = Lanes::UnpackLo8(p[0], p[1]), a1 = Lanes::UnpackHi8(p[0], p[1]);
  const V a2 = Lanes::UnpackLo8(p[2], p[3]), a3 = Lanes::UnpackHi8(p[2], p[3]);
  const V b0 = Lanes::UnpackLo8(a0, a1), b1 = Lanes::UnpackHi8(a0, a1);
  const V b2 = Lanes::UnpackLo8(a2, a3), b3 = Lanes::UnpackHi8(a2, a3);
  p[0] = Lanes::UnpackLo32(b0, b2);
  p[1] = Lanes::UnpackHi32(b0, b2);
  p[2] = Lanes::UnpackLo32(b1, b3);
  p[3] = Lanes::UnpackHi32(b1, b3);
}

// Eight steps of the lanes' pixels from `at` on (lane k at at - 2k): the
// darkness and the carry mask of each step, a lane to a 16-bit lane.
template <class Lanes>
void LoadSteps(const LineJob* g, std::uint64_t at, typename Lanes::V (&darkness)[8],
               typename Lanes::V (&carry)[8]) {
  using V = typename Lanes::V;
  V bytes[4], masks[4];
  for (std::uint64_t i = 0; i < 4; ++i) {
    bytes[i] = Lanes::LoadLanePairs(g, &LineJob::line, at, i);
    masks[i] = Lanes::LoadLanePairs(g, &LineJob::carry, at, i);
  }
  TransposePairs<Lanes>(bytes);
  TransposePairs<Lanes>(masks);
  const V zero = Lanes::Set1(0);
  const V full = Lanes::Set1(255);
  for (std::uint64_t i = 0; i < 4; ++i) {
    darkness[2 * i] = Lanes::Sub(full, Lanes::UnpackLo8(bytes[i], zero));
    darkness[2 * i + 1] = Lanes::Sub(full, Lanes::UnpackHi8(bytes[i], zero));
    carry[2 * i] = Lanes::template ShiftRight<8>(Lanes::UnpackLo8(masks[i], masks[i]));
    carry[2 * i + 1] = Lanes::template ShiftRight<8>(Lanes::UnpackHi8(masks[i], masks[i]));
  }
}

// The reverse for eight steps' dark flags (-1 dark, 0 light): a byte each to
// the lanes' lines.
template <class Lanes>
void StoreFlags(const typename Lanes::V (&dark)[8], const LineJob* g, std::uint64_t at) {
  typename Lanes::V pairs[4];
  for (std::uint64_t i = 0; i < 4; ++i) pairs[i] = Lanes::Packs(dark[2 * i], dark[2 * i + 1]);
  TransposePairs<Lanes>(pairs);
  for (std::uint64_t i = 0; i < 4; ++i) Lanes::StoreLanePairs(pairs[i], g, at, i);
}

template <class Lanes>
typename Lanes::V Blend(typename Lanes::V mask, typename Lanes::V yes, typename Lanes::V no) {
  return Lanes::Or(Lanes::And(mask, yes), Lanes::AndNot(mask, no));
}

template <class Lanes, std::size_t kVectors>
void DiffuseLanes(const LineJob* jobs, std::uint64_t pixel) {
  using V = typename Lanes::V;
  constexpr std::uint64_t kLanes = Lanes::kLanes;
  constexpr std::uint64_t kLines = kVectors * kLanes;
  constexpr std::uint64_t kSkew = 2 * (kLines - 1);
  const std::uint64_t steps = pixel + kSkew;
  const std::int16_t* up = jobs[0].up;  // the line above the group
  std::int16_t* last_row = jobs[kLines - 1].cur;
  // A lane that has not started holds its row's first value: its left error,
  // and the upper-left error of the lane after it.
  V e1[kVectors], e2[kVectors], e3[kVectors], lag[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    alignas(Lanes::kAlign) std::int16_t first[kLanes];
    alignas(Lanes::kAlign) std::int16_t lags[kLanes];
    for (std::uint64_t k = 0; k < kLanes; ++k) {
      first[k] = jobs[v * kLanes + k].cur[0];
      lags[k] = static_cast<std::int16_t>(2 * (v * kLanes + k));
    }
    e1[v] = e2[v] = e3[v] = Lanes::Load(first);
    lag[v] = Lanes::Load(lags);
  }
  const V last_pixel = Lanes::Set1(static_cast<std::int16_t>(pixel - 1));
  const V pixels = Lanes::Set1(static_cast<std::int16_t>(pixel));
  const V minus_one = Lanes::Set1(-1);
  const V fifteen = Lanes::Set1(15);
  const V limit_dark = Lanes::Set1(127);
  const V past_white = Lanes::Set1(256);
  const V full = Lanes::Set1(255);
  // Eight steps a round. Inside the lines every lane's eight bytes are one
  // load, turned into step vectors by a transpose; at the two ends, where
  // some lanes have no pixel, the bytes are gathered one by one.
  for (std::uint64_t s0 = 0; s0 < steps; s0 += 8) {
    const bool inside = s0 >= kSkew && s0 + 8 <= pixel;
    V darkness[kVectors][8], carry[kVectors][8];
    for (std::size_t v = 0; v < kVectors; ++v) {
      const LineJob* g = jobs + v * kLanes;
      const std::uint64_t behind = 2 * kLanes * v;  // the vector's first lane's lag
      if (inside) {
        LoadSteps<Lanes>(g, s0 - behind, darkness[v], carry[v]);
        continue;
      }
      for (std::uint64_t c = 0; c < 8; ++c) {
        alignas(Lanes::kAlign) std::int16_t d[kLanes];
        alignas(Lanes::kAlign) std::int16_t m[kLanes];
        for (std::uint64_t k = 0; k < kLanes; ++k) {
          const std::uint64_t s = s0 + c;
          const std::uint64_t lane_lag = behind + 2 * k;
          const bool has_pixel = s >= lane_lag && s - lane_lag < pixel;
          d[k] = has_pixel ? static_cast<std::int16_t>(255 - g[k].line[s - lane_lag]) : 0;
          m[k] = has_pixel ? g[k].carry[s - lane_lag] : 0;
        }
        darkness[v][c] = Lanes::Load(d);
        carry[v][c] = Lanes::Load(m);
      }
    }
    V dark[kVectors][8];
    const std::uint64_t round = std::min<std::uint64_t>(8, steps - s0);
    // Inside the lines every lane has a pixel and none is its line's last: the
    // steps there skip the masks that only the two ends need.
    auto run_steps = [&](auto inside_lines) {
      constexpr bool kInside = decltype(inside_lines)::value;
      V above_left[kVectors], above[kVectors], above_right[kVectors];
      for (std::uint64_t c = 0; c < round; ++c) {
        const std::uint64_t s = s0 + c;
        const V step = Lanes::Set1(static_cast<std::int16_t>(s));
        // Lane 0 of the first vector takes the line above from its row (the row ends at index pixel).
        const std::uint64_t j0 = s < pixel ? s : pixel - 1;
        const std::int16_t row_left = up[j0];
        const std::int16_t row_above = up[std::min(j0 + 1, pixel)];
        const std::int16_t row_right = up[std::min(j0 + 2, pixel)];
        V next[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
          // Each lane's upper errors are the lane before's; the first lane's come
          // from the row (first vector) or from the vector before's last lane.
          // Inside the lines a step's upper-left and upper errors are the step
          // before's upper and upper-right ones: only the upper-right is new.
          if (!kInside || c == 0) {
            above_left[v] = v == 0 ? Lanes::ShiftInValue(e3[0], row_left) : Lanes::ShiftInLane(e3[v], e3[v - 1]);
            above[v] = v == 0 ? Lanes::ShiftInValue(e2[0], row_above) : Lanes::ShiftInLane(e2[v], e2[v - 1]);
          } else {
            above_left[v] = above[v];
            above[v] = above_right[v];
          }
          above_right[v] = v == 0 ? Lanes::ShiftInValue(e1[0], row_right) : Lanes::ShiftInLane(e1[v], e1[v - 1]);
          // a + 5b + 3c; the last pixel of a line takes its upper-left error for all three: 9a.
          V upper = Lanes::Add(Lanes::Add(above_left[v], Lanes::Add(Lanes::template ShiftLeft<2>(above[v]), above[v])),
                               Lanes::Add(Lanes::template ShiftLeft<1>(above_right[v]), above_right[v]));
          V active = minus_one;
          if constexpr (!kInside) {
            const V j = Lanes::Sub(step, lag[v]);
            active = Lanes::And(Lanes::CmpGt(j, minus_one), Lanes::CmpGt(pixels, j));
            const V last = Lanes::CmpEq(j, last_pixel);
            upper = Blend<Lanes>(last, Lanes::Add(Lanes::template ShiftLeft<3>(above_left[v]), above_left[v]), upper);
          }
          const V sum = Lanes::Add(Lanes::Sub(Lanes::template ShiftLeft<3>(e1[v]), e1[v]), upper);
          // Division by 16 truncating toward zero.
          const V t = Lanes::template ShiftRight<4>(
              Lanes::Add(sum, Lanes::And(Lanes::template ShiftRight<15>(sum), fifteen)));
          const V n = Lanes::Add(darkness[v][c], Lanes::And(t, carry[v][c]));
          const V is_dark = Lanes::CmpGt(n, limit_dark);
          const V in_range = Lanes::And(Lanes::CmpGt(n, minus_one), Lanes::CmpGt(past_white, n));
          const V error = Lanes::And(Lanes::Sub(n, Lanes::And(is_dark, full)), in_range);
          if constexpr (kInside) {
            next[v] = error;
            dark[v][c] = is_dark;
          } else {
            next[v] = Blend<Lanes>(active, error, e1[v]);
            dark[v][c] = Lanes::And(is_dark, active);
          }
        }
        if (s >= kSkew) last_row[s - kSkew + 1] = Lanes::LastLane(next[kVectors - 1]);
        for (std::size_t v = 0; v < kVectors; ++v) {
          e3[v] = e2[v];
          e2[v] = e1[v];
          e1[v] = next[v];
        }
      }
    };
    if (inside) {
      run_steps(std::true_type{});
    } else {
      run_steps(std::false_type{});
    }
    // The flags back to their lines: rows of steps become rows of lanes.
    for (std::size_t v = 0; v < kVectors; ++v) {
      const LineJob* g = jobs + v * kLanes;
      const std::uint64_t behind = 2 * kLanes * v;
      if (inside) {
        StoreFlags<Lanes>(dark[v], g, s0 - behind);
        continue;
      }
      for (std::uint64_t c = 0; c < round; ++c) {
        alignas(Lanes::kAlign) std::int16_t flags[kLanes];
        Lanes::Store(flags, dark[v][c]);
        for (std::uint64_t k = 0; k < kLanes; ++k) {
          const std::uint64_t s = s0 + c;
          const std::uint64_t lane_lag = behind + 2 * k;
          if (s >= lane_lag && s - lane_lag < pixel) g[k].dark[s - lane_lag] = static_cast<std::uint8_t>(flags[k]);
        }
      }
    }
  }
}

// The lines from `done` in groups of kVectors vectors while whole groups
// remain; answers the first line left.
template <class Lanes, std::size_t kVectors>
std::uint64_t DiffuseGroups(const LineJob* jobs, std::uint64_t done, std::uint64_t lines, std::uint64_t pixel) {
  constexpr std::uint64_t kLines = kVectors * Lanes::kLanes;
  for (; done + kLines <= lines; done += kLines) DiffuseLanes<Lanes, kVectors>(jobs + done, pixel);
  return done;
}
