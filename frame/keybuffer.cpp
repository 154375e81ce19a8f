#include "frame/screen.h"

namespace clx {

bool KeyBuffer::push(KeyText key) {
    if (key.empty()) return false;
    if (count_ == Capacity) {
        ++dropped_;  // a full buffer drops the newest key, never a stored one
        return false;
    }
    slots_[(head_ + count_) % Capacity] = key;
    ++count_;
    return true;
}

KeyText KeyBuffer::pop() {
    if (count_ == 0) return KeyText::none();
    KeyText key = slots_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    return key;
}

}  // namespace clx
