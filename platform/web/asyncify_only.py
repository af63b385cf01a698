#!/usr/bin/env python3
"""The functions of the page that can be on the stack while it waits for the browser: those that
reach a waiting import through direct calls, through emscripten's invoke_* calls (a call that may
throw, made through the table; its target is known when the index is a constant) and through
indirect calls, whose targets are every table function of the call's type. Indirect calls are
followed in the program's own C++ code and in std::function, not in C code (SQLite, the C
library) nor in the rest of the C++ library (streams, locales, the new handler), which never call
back into a wait. The list is for -sASYNCIFY_ONLY, one name a line, as emscripten reads such a
file.

Usage: asyncify_only.py WASM_TEXT OUT WAITING_IMPORT...
WASM_TEXT is `wasm-dis` output of the page linked as it is linked for real (binaryen has inlined
and merged functions by then), with --profiling-funcs and nothing instrumented but main."""
import re
import sys

kChars = {'v': (), 'i': ('i32',), 'j': ('i64',), 'f': ('f32',), 'd': ('f64',)}
func_head = re.compile(r'^ \(func \$([^\s)]+)(.*)$')
import_head = re.compile(r'^ \(import "[^"]*" "[^"]*" \(func \$([^\s)]+)(.*)$')
type_def = re.compile(r'^ \(type \$(\S+) \(func(.*)\)\)$')
elem = re.compile(r'^ \(elem \(i32\.const (\d+)\)(.*)\)$')
call = re.compile(r'\(call \$([^\s)]+)(\)?)')  # names have no ')': wasm-dis writes \29
call_indirect = re.compile(r'\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)')
const = re.compile(r'^\s*\(i32\.const (-?\d+)\)')
local_get = re.compile(r'^\s*\(local\.get \$(\d+)\)')
kMerged = 'byn$mgfn-shared$'  # binaryen's function shared by similar ones


def signature(text):
    """(params, results) of a header: "(param $0 i32) (param $1 f64)" or "(param i32 i32)"."""
    def types(kind):
        return tuple(t for group in re.findall(r'\(' + kind + r' ([^()]*)\)', text)
                     for t in group.split() if not t.startswith('$'))
    return types('param'), types('result')


def qualified_name(name):
    """The function's own name, without a leading return type or its parameters."""
    depth = 0
    for i, c in enumerate(name):
        depth += c in '<'
        depth -= c in '>'
        if c == '(' and depth == 0 and i > 0:
            name = name[:i]
            break
    depth = 0
    start = 0
    for i, c in enumerate(name):
        depth += c in '<('
        depth -= c in '>)'
        if c == ' ' and depth == 0:
            start = i + 1
    return name[start:] if not name.startswith('operator ') else name


def follows_indirect_calls(name):
    if '(' not in name:
        return False  # C
    own = qualified_name(name)
    if own.startswith(('std::__2::__function::', 'std::__2::function<')):
        return True
    return not own.startswith(('std::', '__cxxabiv1::', '__cxa', 'operator ', 'new', 'delete'))


def unescape(name):
    return re.sub(r'\\([0-9a-fA-F]{2})', lambda m: chr(int(m.group(1), 16)), name)


def for_emscripten(name):
    """The name as a line of emscripten's list file: it reads '.' as a blank, '#' as '&' and
    '?' as ','. Brackets must pair up within each name, or binaryen splits its list wrongly: such
    a name (and one with a '.') is given as its beginning and binaryen's wildcard '*'."""
    depth = 0
    for i, c in enumerate(name):
        depth += c in '(<[{'
        depth -= c in ')>]}'
        if depth < 0 or c == '.':
            return for_emscripten(name[:i].rstrip('(<[{ ')) + '*' if i else '*'
    if depth != 0:
        cut = min(name.index(c) for c in '(<[{' if c in name)
        return for_emscripten(name[:cut]) + '*'
    return name.replace(' ', '.').replace('&', '#').replace(',', '?')


def main():
    wat, out, *waiting = sys.argv[1:]
    types = {}
    sig_of = {}
    table = {}
    calls = {}     # function -> set of direct callees
    by_type = {}   # function -> set of signatures it calls indirectly
    follows = {}
    current = None
    pending_invoke = None  # (type, legalizing stub) of an invoke whose index comes next
    legal_targets = {}  # legalizing stub -> functions invoked through it
    legal_types = {}    # legalizing stub -> types of what is invoked through it unknown
    # A function that binaryen merged from similar ones takes what differed as parameters; those
    # it calls through are followed to the constants its callers pass in their places.
    passed = {}         # merged function -> [(operand position, constant)] from its callers
    target_params = {}  # merged function -> positions of the parameters it calls through
    operands = None     # (indent, kind, function, position) while reading a call's operands
    with open(wat, encoding='utf-8', errors='replace') as f:
        for line in f:
            indent = len(line) - len(line.lstrip(' '))
            if operands is not None:
                if indent <= operands[0]:
                    operands = None
                elif indent == operands[0] + 1:
                    kind, function, position = operands[1:]
                    operands = operands[:3] + (position + 1,)
                    if kind == 'call':
                        m = const.match(line)
                        if m:
                            passed.setdefault(function, []).append((position, int(m.group(1))))
                    else:
                        m = local_get.match(line)
                        if m and (kind == 'indirect' or position == 0):
                            target_params.setdefault(function, set()).add(int(m.group(1)))
            if line.startswith(' ('):
                current = None
                pending_invoke = None
                m = func_head.match(line)
                if m:
                    current = m.group(1)
                    sig_of[current] = signature(m.group(2))
                    calls[current] = set()
                    by_type[current] = set()
                    # A merged function calls what its callers pass it, not what its type allows.
                    follows[current] = (follows_indirect_calls(unescape(current)) and
                                        not current.startswith(kMerged))
                    continue
                m = import_head.match(line)
                if m:
                    sig_of[m.group(1)] = signature(m.group(2))
                    continue
                m = type_def.match(line)
                if m:
                    types[m.group(1)] = signature(m.group(2))
                    continue
                m = elem.match(line)
                if m:
                    base = int(m.group(1))
                    for i, name in enumerate(re.findall(r'\$([^\s)]+)', m.group(2))):
                        table[base + i] = name
                continue
            if current is None:
                continue
            if pending_invoke is not None:
                m = const.match(line)
                invoked, legal = pending_invoke
                if m and int(m.group(1)) in table:
                    calls[current].add(table[int(m.group(1))])
                    if legal:
                        legal_targets.setdefault(legal, set()).add(table[int(m.group(1))])
                elif follows[current]:
                    by_type[current].add(invoked)
                    if legal:
                        legal_types.setdefault(legal, set()).add(invoked)
                pending_invoke = None
            for m in call.finditer(line):
                target = m.group(1)
                # An invoke with 64-bit values goes through a legalizing stub, which is on the
                # stack as well (and may hold the invoked function's index itself).
                legal = target if target.startswith('legalfunc$invoke_') else None
                if legal:
                    target = target[len('legalfunc$'):]
                    calls[current].add(legal)
                elif target.startswith('legalimport$invoke_'):  # within the stub
                    target = target[len('legalimport$'):]
                if target.startswith('invoke_'):
                    code = target[len('invoke_'):]
                    result = kChars[code[0]]
                    params = tuple(t for c in code[2:] for t in kChars[c])
                    pending_invoke = ((params, result), legal)
                else:
                    calls[current].add(target)
                    if target.startswith(kMerged) and not m.group(2):
                        operands = (indent, 'call', target, 0)
                if target.startswith('invoke_') and current.startswith(kMerged) and not m.group(2):
                    operands = (indent, 'invoke', current, 0)
            m = call_indirect.search(line)
            if m and follows[current]:
                by_type[current].add(types[m.group(1)])
            if m and current.startswith(kMerged):
                operands = (indent, 'indirect', current, 0)

    for merged, constants in passed.items():
        through = target_params.get(merged, set())
        calls.setdefault(merged, set()).update(
            table[value] for position, value in constants if position in through and value in table)
    for legal, targets in legal_targets.items():
        calls.setdefault(legal, set()).update(targets)
    for legal, sigs in legal_types.items():
        by_type.setdefault(legal, set()).update(sigs)
    in_table = set(table.values())
    callers = {}
    for f, targets in calls.items():
        for t in targets:
            callers.setdefault(t, set()).add(f)
    indirect_callers = {}
    for f, sigs in by_type.items():
        for s in sigs:
            indirect_callers.setdefault(s, set()).add(f)

    waits = set(waiting)
    missing = [w for w in waiting if w not in sig_of]
    if missing:
        sys.exit(f'asyncify_only.py: no import {", ".join(missing)} in {wat}')
    work = list(waits)
    while work:
        f = work.pop()
        reached = set(callers.get(f, ()))
        if f in in_table:
            reached |= indirect_callers.get(sig_of.get(f), set())
        for g in reached - waits:
            waits.add(g)
            work.append(g)
    names = sorted(for_emscripten(unescape(f)) for f in waits if f in calls)
    with open(out, 'w', encoding='utf-8') as o:
        o.write('\n'.join(names) + '\n')


if __name__ == '__main__':
    main()
