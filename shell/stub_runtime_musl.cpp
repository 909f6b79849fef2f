// Run-time pieces for the Linux stub that is linked against musl's static C library instead of
// glibc's, which alone weighs more than three times our whole program. The C++ runtime archives
// it links (exceptions, std::string's members) were built for glibc and reach for two of glibc's
// own symbols; this file gives them their meaning here. The verbose terminate handler goes as on
// Windows: it drags in the name demangler, a fifth of the stub, to print a message nobody reads.
#include <link.h>
#include <unistd.h>

#include <cstddef>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    _exit(2);  // a failed run, as the stub's exit codes say
}
}  // namespace __gnu_cxx

extern "C" {

// Read by the C++ runtime to skip atomic reference counts in a program that never starts a thread;
// 0 keeps every count atomic, which a program with decoding workers needs.
char __libc_single_threaded = 0;

// The unwinder asks for the unwinding table of the code that holds a return address through this
// call, glibc's (its struct, x86-64 layout). A static program is one object: its loaded segments
// and its PT_GNU_EH_FRAME, found through the program headers that musl reports for it.
struct dl_find_object {
    unsigned long long dlfo_flags;
    void* dlfo_map_start;
    void* dlfo_map_end;
    void* dlfo_link_map;
    void* dlfo_eh_frame;
    unsigned long long dlfo_reserved[7];
};

int _dl_find_object(void* address, dl_find_object* result);

}  // extern "C"

namespace {

struct Search {
    const char* address;
    dl_find_object* result;
    bool found;
};

int visitObject(dl_phdr_info* info, size_t, void* data) {
    Search& search = *static_cast<Search*>(data);
    const char* start = nullptr;
    const char* end = nullptr;
    const char* unwindTable = nullptr;
    for (size_t i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const char* segment = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        if (header.p_type == PT_LOAD) {
            if (start == nullptr || segment < start) start = segment;
            if (segment + header.p_memsz > end) end = segment + header.p_memsz;
        } else if (header.p_type == PT_GNU_EH_FRAME) {
            unwindTable = segment;
        }
    }
    if (search.address < start || search.address >= end) return 0;
    *search.result = dl_find_object{};
    search.result->dlfo_map_start = const_cast<char*>(start);
    search.result->dlfo_map_end = const_cast<char*>(end);
    search.result->dlfo_eh_frame = const_cast<char*>(unwindTable);
    search.found = true;
    return 1;
}

}  // namespace

int _dl_find_object(void* address, dl_find_object* result) {
    Search search{static_cast<const char*>(address), result, false};
    dl_iterate_phdr(visitObject, &search);
    return search.found ? 0 : -1;
}
