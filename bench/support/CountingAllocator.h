#pragma once
// Counts heap allocations made through the global operator new, so a benchmark can report how
// many a steady-state frame makes (the target is zero).
#include <cstdint>

namespace bench {

uint64_t AllocationCount();

// Allocations made while an instance lives.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t count() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

}  // namespace bench
