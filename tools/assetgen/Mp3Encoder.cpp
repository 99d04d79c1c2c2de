/*
 * Encodes mono float samples into a constant-bit-rate MP3 held in memory, then writes it out in
 * one call. Encoding and flushing fill one buffer back to back, and the info frame is laid over
 * its start last. The output file is opened only once encoding has succeeded, so an encoder
 * failure leaves an existing file untouched.
 */
#include "tools/assetgen/Mp3Encoder.h"

#include <algorithm>
#include <cstdio>
#include <lame/lame.h>
#include <memory>

namespace assetgen {

bool Mp3Encoder::write(const std::vector<float>& samples, int sampleRate, int kbps,
                       const std::string& path, std::string& error) {
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (!lame) {
        error = path + ": lame_init failed";
        return false;
    }
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_out_samplerate(lame.get(), sampleRate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), kbps);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_quality(lame.get(), 2);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0) {
        error = path + ": lame_init_params failed";
        return false;
    }
    // The first two terms are LAME's worst case for one encode call, and the rest leaves room for
    // the flush that appends to the same buffer. 4410 samples give 5512 + 7200 + 16384 = 29096
    // bytes.
    std::vector<unsigned char> mp3(samples.size() * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer_ieee_float(lame.get(), samples.data(), samples.data(),
                                                static_cast<int>(samples.size()), mp3.data(),
                                                static_cast<int>(mp3.size()));
    if (written < 0) {
        error = path + ": encoding failed (" + std::to_string(written) + ")";
        return false;
    }
    const int flushed =
        lame_encode_flush(lame.get(), mp3.data() + written, static_cast<int>(mp3.size()) - written);
    if (flushed < 0) {
        error = path + ": flushing the encoder failed";
        return false;
    }
    mp3.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(flushed));
    // The encoder wrote an empty first frame; the info frame with delay and padding goes there.
    unsigned char tag[2880];
    // This has to follow the flush, because the totals and padding in the info frame are final
    // only then.
    const std::size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    if (tagSize > 0 && tagSize <= mp3.size()) {
        std::copy(tag, tag + tagSize, mp3.begin());
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
    if (!file || std::fwrite(mp3.data(), 1, mp3.size(), file.get()) != mp3.size()) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace assetgen
