#include "bridge/job_headers.hpp"

#include "bridge/record_sort.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvane::bridge {
namespace {

// A length takes seven bits a byte, low bits first, the high bit set on every byte but the last; a length may take
// more bytes than it needs, so its room can be set aside before the text is known.
std::size_t width_for(std::size_t most) {
    std::size_t width = 1;
    while (width < 10 && (most >> (7 * width)) != 0) {
        ++width;
    }
    return width;
}

void put_length(char* at, std::size_t width, std::size_t length) {
    for (std::size_t i = 0; i < width; ++i) {
        const auto bits = static_cast<unsigned char>((length >> (7 * i)) & 0x7F);
        at[i] = static_cast<char>(i + 1 < width ? bits | 0x80 : bits);
    }
}

// The text that starts with its length at `at`, and where the next one starts.
std::string_view text_at(const char*& at) {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    const std::string_view text(at, length);
    at += length;
    return text;
}

class PairLayout : public RecordLayout {
public:
    std::size_t size(const char* record) const override {
        const char* at = record;
        text_at(at);
        text_at(at);
        return static_cast<std::size_t>(at - record);
    }
    int compare(const char* a, const char* b) const override { return text_at(a).compare(text_at(b)); }
};

} // namespace

JobHeaders::JobHeaders(std::initializer_list<value_type> pairs) {
    for (const auto& [name, value] : pairs) {
        for (const std::string_view text : {name, value}) {
            begin_text(text.size());
            append(text);
            end_text();
        }
    }
    settle();
}

void JobHeaders::begin_text(std::size_t most) {
    length_width_ = width_for(most);
    // Room for the whole text at once: a long one would otherwise be copied as the buffer doubles around it.
    if (data_.capacity() - data_.size() < length_width_ + most) {
        data_.reserve(std::max(data_.size() + length_width_ + most, 2 * data_.capacity()));
    }
    length_at_ = data_.size();
    data_.append(length_width_, '\0');
}

void JobHeaders::append(std::string_view piece) {
    data_.append(piece);
}

void JobHeaders::end_text() {
    put_length(data_.data() + length_at_, length_width_, data_.size() - length_at_ - length_width_);
}

void JobHeaders::settle() {
    data_.resize(sort_keeping_last(data_, PairLayout{}));
    if (data_.size() < data_.capacity() / 4) {
        data_.shrink_to_fit();
    }
    count_ = static_cast<std::size_t>(std::distance(begin(), end()));
}

JobHeaders::value_type JobHeaders::iterator::operator*() const {
    const char* at = at_;
    const std::string_view name = text_at(at);
    return {name, text_at(at)};
}

JobHeaders::iterator& JobHeaders::iterator::operator++() {
    text_at(at_);
    text_at(at_);
    return *this;
}

std::string_view JobHeaders::at(std::string_view name) const {
    for (const auto& [held, value] : *this) {
        if (held == name) {
            return value;
        }
    }
    throw std::out_of_range("no such header");
}

} // namespace orvane::bridge
