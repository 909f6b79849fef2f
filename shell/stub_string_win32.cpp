// The members of std::string the size-optimised Windows stub calls, instantiated here from the
// same headers. The library's own instantiation is one indivisible block of every member (about a
// fifth of the stub), and the linker keeps all of a linked block; with these definitions it never
// needs it. The list is what an -Os build calls (other optimisation levels call other members, so
// only that build compiles this file).
// A link error naming _S_copy_chars twice means a member missing from this list is now in use: the
// linker map (-Wl,-Map) names it as the reason the library's string-inst.o was loaded.
#include <string>

// Construction, assignment and storage:
template std::string::basic_string(const std::string&);
template std::string::basic_string(const std::string&, size_type, size_type);
template std::string::basic_string(std::string&&) noexcept;
template char* std::string::_M_create(size_type&, size_type);
template void std::string::_M_dispose();
template void std::string::_M_construct(size_type, char);
template void std::string::_M_assign(const std::string&);
template void std::string::swap(std::string&) noexcept;
template void std::string::_S_copy(char*, const char*, size_type);
template void std::string::_S_move(char*, const char*, size_type);
template void std::string::_S_assign(char*, size_type, char);
// Changes of length and content:
template void std::string::resize(size_type);
template void std::string::resize(size_type, char);
template std::string& std::string::insert(size_type, const std::string&);
template void std::string::reserve(size_type);
template std::string& std::string::append(const std::string&);
template std::string& std::string::append(const char*);
template std::string& std::string::append(const char*, size_type);
template std::string& std::string::append(size_type, char);
template std::string& std::string::insert(size_type, const char*);
template std::string& std::string::replace(size_type, size_type, const char*, size_type);
template std::string& std::string::_M_append(const char*, size_type);
template void std::string::push_back(char);
template void std::string::pop_back() noexcept;
template void std::string::_M_erase(size_type, size_type);
template void std::string::_M_mutate(size_type, size_type, const char*, size_type);
template std::string& std::string::_M_replace(size_type, size_type, const char*, size_type);
template std::string& std::string::_M_replace_aux(size_type, size_type, size_type, char);
template bool std::string::_M_disjunct(const char*) const noexcept;
// Search and comparison:
template std::string::size_type std::string::find(char, size_type) const noexcept;
template std::string std::string::substr(size_type, size_type) const;
template int std::string::compare(const std::string&) const;
template int std::string::compare(const char*) const noexcept;
template int std::string::compare(size_type, size_type, const char*) const;
template int std::string::_S_compare(size_type, size_type) noexcept;

// The plain _S_copy_chars overloads share their name with member templates, which makes an explicit
// instantiation ambiguous; they are defined under their linkage names instead. Being ordinary
// definitions, they also turn any later need for the library's block into a duplicate definition.
void copyStringChars(char* to, const char* first, const char* last) noexcept
    __asm__("_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE13_S_copy_charsEPcPKcS7_");
void copyStringChars(char* to, const char* first, const char* last) noexcept {
    std::string::traits_type::copy(to, first, size_t(last - first));
}
void copyMutableStringChars(char* to, char* first, char* last) noexcept
    __asm__("_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE13_S_copy_charsEPcS5_S5_");
void copyMutableStringChars(char* to, char* first, char* last) noexcept {
    std::string::traits_type::copy(to, first, size_t(last - first));
}
