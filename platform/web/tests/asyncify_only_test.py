#!/usr/bin/env python3
"""The list of functions that wait, from a small module in wasm-dis's text: each way a call can
reach the waiting import is followed, and the ways that cannot are not."""
import os
import subprocess
import sys
import tempfile
import unittest

kScript = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'asyncify_only.py')

# $wait is the waiting import. Reached: $main (direct, one-line call), $Loop (through an invoke
# with a constant index), $FrontEnd::Sleep (table entry of the waiting type), $Machine::Delay
# (indirect call of that type in C++), $Caller (legalizing stub that holds the index),
# $Thunk and the merged function (a parameter called through, filled with a table index).
# Not reached: $sqlite3Step (indirect call in C), $std::ostream::flush (library), $Size (a merged
# function's constant that is a size, not an index), $Draw (calls nothing that waits).
kModule = r'''(module
 (type $i32_=>_none (func (param i32)))
 (type $i32_i32_=>_none (func (param i32 i32)))
 (import "a" "b" (func $wait (param f64 i32)))
 (import "a" "c" (func $invoke_vi (param i32 i32)))
 (import "a" "d" (func $legalimport$invoke_vij (param i32 i32 i32 i32)))
 (table $0 8 8 funcref)
 (elem (i32.const 1) $FrontEnd::Sleep\28unsigned\20int\29 $Loop\28int\29 $Draw\28int\29 $Other\28int\2c\20int\29)
 (func $FrontEnd::Sleep\28unsigned\20int\29 (param $0 i32)
  (call $wait
   (f64.const 1)
   (local.get $0)
  )
 )
 (func $Machine::Delay\28unsigned\20int\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.load
    (local.get $0)
   )
  )
 )
 (func $Loop\28int\29 (param $0 i32)
  (call $Machine::Delay\28unsigned\20int\29)
 )
 (func $Run\28\29
  (call $invoke_vi
   (i32.const 2)
   (i32.const 0)
  )
 )
 (func $main (result i32)
  (call $Run\28\29)
  (i32.const 0)
 )
 (func $legalfunc$invoke_vij (param $0 i32) (param $1 i64)
  (call $legalimport$invoke_vij
   (i32.const 1)
   (local.get $0)
   (i32.wrap_i64
    (local.get $1)
   )
   (i32.const 0)
  )
 )
 (func $Caller\28\29
  (call $legalfunc$invoke_vij
   (i32.const 0)
   (i64.const 5)
  )
 )
 (func $byn$mgfn-shared$Thunk\28\29 (param $0 i32) (param $1 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $1)
  )
 )
 (func $Thunk\28\29
  (call $byn$mgfn-shared$Thunk\28\29
   (i32.const 0)
   (i32.const 1)
  )
 )
 (func $Size\28\29
  (call $byn$mgfn-shared$Size\28\29
   (i32.const 1)
   (i32.const 8)
  )
 )
 (func $byn$mgfn-shared$Size\28\29 (param $0 i32) (param $1 i32)
  (call $free
   (i32.mul
    (local.get $0)
    (local.get $1)
   )
  )
 )
 (func $free (param $0 i32)
 )
 (func $sqlite3Step (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $0)
  )
 )
 (func $std::ostream::flush\28\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (local.get $0)
  )
 )
 (func $Draw\28int\29 (param $0 i32)
  (call $free
   (local.get $0)
  )
 )
 (func $Other\28int\2c\20int\29 (param $0 i32) (param $1 i32)
 )
)
'''


class AsyncifyOnly(unittest.TestCase):
    def listed(self, module, *waiting):
        with tempfile.TemporaryDirectory() as folder:
            wat = os.path.join(folder, 'page.wat')
            out = os.path.join(folder, 'only.txt')
            with open(wat, 'w', encoding='utf-8') as f:
                f.write(module)
            run = subprocess.run([sys.executable, kScript, wat, out, *waiting],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                return run
            with open(out, encoding='utf-8') as f:
                return set(f.read().split())

    def test_every_way_to_the_wait_and_no_other(self):
        self.assertEqual(self.listed(kModule, 'wait'), {
            'FrontEnd::Sleep(unsigned.int)', 'Machine::Delay(unsigned.int)', 'Loop(int)',
            'Run()', 'main', 'legalfunc$invoke_vij', 'Caller()', 'Thunk()',
            'byn$mgfn-shared$Thunk()',
        })

    def test_names_as_emscripten_reads_them(self):
        module = kModule.replace(r'$Loop\28int\29', r'$tasks::operator<\28Expr\20const&\2c\20int\29')
        listed = self.listed(module, 'wait')
        self.assertIn('tasks::operator*', listed, 'unpaired brackets: the name\'s beginning')
        self.assertNotIn('Loop(int)', listed)

    def test_an_unknown_waiting_import_is_refused(self):
        run = self.listed(kModule, 'sleep')
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('sleep', run.stderr)


if __name__ == '__main__':
    unittest.main()
