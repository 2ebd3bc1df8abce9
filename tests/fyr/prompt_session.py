#!/usr/bin/python3
"""Drives a program that takes its files through parameters as a user would:
on a real pseudo-terminal, reading its prompts and typing answers, or
without any terminal, with standard input closed.

    prompt_session.py PROGRAM SCENARIO
    prompt_session.py PROGRAM --answers ANSWER...

PROGRAM is prompted_files (or fyrhead for the fyrhead scenarios). Each
scenario runs in a fresh temporary folder holding good.fits and
exists.fits. Every wait has a deadline and the program is killed when it
passes, so a program that hangs fails its test instead of stopping the
run. With --answers, PROGRAM runs in the current folder and each ANSWER is
typed at the next prompt; it must then end with exit code 0. Exits 0 when
the scenario passed, 1 with the transcript otherwise.
"""

import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

DEADLINE = 30.0  # seconds for each wait; generous for a loaded machine

IN_PROMPT = "IN - Input FITS file (? for help): "
OUT_PROMPT = "OUT - Output FITS file (? for help): "
OPEN_FAILED = "! FTOPEN: Error opening FITS file missing.fits.   Error was:"
NULL = 146703163
ABORT = 146703171
NOVALUE = 146703427
ERROR = 148013867


def result(status, file="none", pending=0):
    return "result: status=%d file=%s pending=%d" % (status, file, pending)


# Each scenario: the program's arguments after PROGRAM, the steps, the exit
# code, and texts that must appear exactly so many times in the transcript.
# A step is ("expect", text) -- text must appear after what earlier steps
# matched -- or ("send", line), typed with its Return, or ("eof",), the
# terminal's end-of-input character; ("file", name, text) is checked once
# the program has ended: the file holds a line `text`. An argument "2>NAME"
# sends the program's standard error to the file NAME instead.
SCENARIOS = {
    "missing_then_good": (
        ["assoc", "READ"],
        [("expect", IN_PROMPT), ("send", "missing.fits"), ("expect", OPEN_FAILED),
         ("expect", IN_PROMPT), ("send", "good.fits"), ("expect", result(0, "good.fits"))],
        0, {OPEN_FAILED: 1}),
    "command_line_then_prompt": (
        ["assoc", "READ", "IN=missing.fits"],
        [("expect", OPEN_FAILED), ("expect", IN_PROMPT), ("send", "good.fits"),
         ("expect", result(0, "good.fits"))],
        0, {OPEN_FAILED: 1, IN_PROMPT: 1}),
    "null_first": (
        ["assoc", "READ"],
        [("expect", IN_PROMPT), ("send", ":null"), ("expect", result(NULL, pending=1)),
         ("expect", "pending: Null FITS file specified for the 'IN' parameter.")],
        1, {IN_PROMPT: 1}),
    "abort_first": (
        ["assoc", "READ"],
        [("expect", IN_PROMPT), ("send", ":abort"), ("expect", result(ABORT, pending=1)),
         ("expect", "pending: Aborted attempt to associate an existing FITS file the the "
                    "'IN' parameter.")],
        1, {IN_PROMPT: 1}),
    "help_then_default": (
        ["assoc", "READ", "good.fits"],
        [("expect", "IN - Input FITS file [good.fits] (? for help): "), ("send", "?"),
         ("expect", "  IN: Input FITS file"),
         ("expect", "Return alone takes the default, good.fits."),
         ("expect", "  :null   gives no value (the null answer)"),
         ("expect", "  :abort  stops the program's request (the abort answer)"),
         ("expect", "IN - Input FITS file [good.fits] (? for help): "), ("send", ""),
         ("expect", result(0, "good.fits"))],
        0, {}),
    "end_of_input": (
        ["assoc", "READ"],
        [("expect", IN_PROMPT), ("eof",), ("expect", result(NOVALUE, pending=1)),
         ("expect", "pending: No value for parameter IN: the terminal's input has ended.")],
        1, {IN_PROMPT: 1}),
    "illegal_mode_until_null": (
        ["assoc", "WRITE"],
        [("expect", IN_PROMPT), ("send", "good.fits"), ("expect", "! FYR_OPEN: Illegal mode"),
         ("expect", IN_PROMPT), ("send", "good.fits"), ("expect", "! FYR_OPEN: Illegal mode"),
         ("expect", IN_PROMPT), ("send", ":null"), ("expect", result(NULL, pending=1))],
        1, {"! FYR_OPEN: Illegal mode 'WRITE' supplied: must be 'READ' or 'UPDATE'.": 2}),
    "errors_to_a_file": (
        ["assoc", "READ", "2>errors.txt"],
        [("expect", IN_PROMPT), ("send", "missing.fits"), ("expect", IN_PROMPT),
         ("send", "good.fits"), ("expect", result(0, "good.fits")),
         ("file", "errors.txt", OPEN_FAILED)],
        0, {OPEN_FAILED: 0}),
    "creat_existing_then_new": (
        ["creat", "0"],
        [("expect", OUT_PROMPT), ("send", "exists.fits"),
         ("expect", "! Error creating the FITS file exists.fits  because it already exists."),
         ("expect", OUT_PROMPT), ("send", "new.fits"), ("expect", result(0, "new.fits"))],
        0, {"! Error creating the FITS file exists.fits  because it already exists.": 1}),
    "fyrhead_prompts_for_in": (
        ["--all"],
        [("expect", "IN - FITS file to list (? for help): "), ("send", "missing.fits"),
         ("expect", OPEN_FAILED), ("expect", "IN - FITS file to list (? for help): "),
         ("send", "good.fits"), ("expect", ">> Displaying headers for FITS file good.fits:")],
        0, {OPEN_FAILED: 1}),
    # Named on the command line, a file that cannot be opened is reported
    # and the next one listed; nobody is asked for IN.
    "fyrhead_named_files": (
        ["missing.fits", "good.fits"],
        [("expect", OPEN_FAILED), ("expect", ">> Displaying headers for FITS file good.fits:")],
        1, {OPEN_FAILED: 1, "IN - FITS file to list": 0}),
}

NO_TERMINAL = ("No value for parameter IN: standard input is not a terminal, so no one can "
               "answer its prompt (give IN=value on the command line).")

# Without a terminal: the arguments, standard input closed or /dev/null,
# the exit code, lines expected on standard output and on standard error,
# and texts that must appear exactly so many times on standard output and
# standard error together. A failed file is not asked again: its own
# reports stay pending, with its status.
UNATTENDED = {
    "unattended_closed": (["assoc", "READ", "IN=missing.fits"], "closed", 1,
                          [result(ERROR, pending=3), "pending: " + OPEN_FAILED[2:]], [],
                          {OPEN_FAILED: 0, "No value": 0}),
    "unattended_devnull": (["creat", "0", "OUT=exists.fits"], "devnull", 1,
                           [result(ERROR, pending=1),
                            "pending: Error creating the FITS file exists.fits  because it "
                            "already exists."], [], {"No value": 0}),
    "unattended_no_value": (["assoc", "READ"], "devnull", 1,
                            [result(NOVALUE, pending=1), "pending: " + NO_TERMINAL], [], {}),
    "fyrhead_unattended": (["IN=missing.fits"], "closed", 1, [], [OPEN_FAILED],
                           {OPEN_FAILED: 1, "No value": 0}),
}


def write_fits(path):
    cards = ["SIMPLE  =                    T", "BITPIX  =                    8",
             "NAXIS   =                    0", "END"]
    with open(path, "wb") as f:
        f.write("".join(card.ljust(80) for card in cards).ljust(2880).encode("ascii"))


class Failed(Exception):
    pass


def run_on_terminal(program, arguments, steps):
    """Runs the program on a pseudo-terminal; returns (transcript, exit code)."""
    command = [program] + [a for a in arguments if not a.startswith("2>")]
    for argument in arguments:
        if argument.startswith("2>"):
            command = ["/bin/sh", "-c", 'exec "$0" "$@" 2>' + argument[2:]] + command
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execv(command[0], command)
        finally:
            os._exit(127)  # the program could not be started
    transcript = ""
    position = 0

    def read_until(text):
        nonlocal transcript, position
        end = time.monotonic() + DEADLINE
        while True:
            found = transcript.find(text, position)
            if found >= 0:
                position = found + len(text)
                return
            left = end - time.monotonic()
            if left <= 0:
                raise Failed("no %r within %.0f s" % (text, DEADLINE))
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program has ended and the terminal is gone
                chunk = b""
            if not chunk:
                raise Failed("the program ended before %r" % text)
            transcript += chunk.decode("utf-8", "replace").replace("\r", "")

    try:
        for step in steps:
            if step[0] == "expect":
                read_until(step[1])
            elif step[0] == "send":
                os.write(fd, (step[1] + "\n").encode())
            elif step[0] == "eof":
                os.write(fd, b"\x04")
        # Drain what is left, then the exit code, within the deadline.
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    chunk = b""
                if chunk:
                    transcript += chunk.decode("utf-8", "replace").replace("\r", "")
                    continue
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                pid = 0
                return transcript, os.waitstatus_to_exitcode(code)
        raise Failed("the program did not end within %.0f s" % DEADLINE)
    except Failed as failure:
        raise Failed("%s\n--- transcript ---\n%s" % (failure, transcript))
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(fd)


def run_unattended(program, arguments, stdin):
    command = [program] + arguments
    if stdin == "closed":
        # The shell closes standard input before it becomes the program.
        command = ["/bin/sh", "-c", 'exec "$0" "$@" <&-'] + command
        stdin_file = None
    else:
        stdin_file = subprocess.DEVNULL
    try:
        done = subprocess.run(command, stdin=stdin_file, capture_output=True, text=True,
                              timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        raise Failed("the program did not end within %.0f s without a terminal" % DEADLINE)
    return done.stdout, done.stderr, done.returncode


def check_counts(text, counts):
    for piece, count in counts.items():
        seen = text.count(piece)
        if seen != count:
            raise Failed("%r seen %d times, expected %d\n--- transcript ---\n%s"
                         % (piece, seen, count, text))


def answer_prompts(program, answers):
    steps = []
    for answer in answers:
        steps += [("expect", "(? for help): "), ("send", answer)]
    try:
        transcript, code = run_on_terminal(program, [], steps)
        if code != 0:
            raise Failed("exit code %d\n--- transcript ---\n%s" % (code, transcript))
    except Failed as failure:
        print("FAILED: %s" % failure)
        return 1
    print(transcript)
    return 0


def main():
    program, scenario = sys.argv[1], sys.argv[2]
    if scenario == "--answers":
        return answer_prompts(program, sys.argv[3:])
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        write_fits("good.fits")
        write_fits("exists.fits")
        try:
            if scenario in SCENARIOS:
                arguments, steps, exit_code, counts = SCENARIOS[scenario]
                transcript, code = run_on_terminal(program, arguments, steps)
                if code != exit_code:
                    raise Failed("exit code %d, expected %d\n--- transcript ---\n%s"
                                 % (code, exit_code, transcript))
                check_counts(transcript, counts)
                for step in steps:
                    if step[0] == "file":
                        with open(step[1]) as f:
                            if step[2] not in f.read().split("\n"):
                                raise Failed("no %r in %s\n--- transcript ---\n%s"
                                             % (step[2], step[1], transcript))
            else:
                arguments, stdin, exit_code, out, err, counts = UNATTENDED[scenario]
                stdout, stderr, code = run_unattended(program, arguments, stdin)
                shown = "--- stdout ---\n%s--- stderr ---\n%s" % (stdout, stderr)
                if code != exit_code:
                    raise Failed("exit code %d, expected %d\n%s" % (code, exit_code, shown))
                for line in out:
                    if line not in stdout.split("\n"):
                        raise Failed("no %r on standard output\n%s" % (line, shown))
                for line in err:
                    if line not in stderr.split("\n"):
                        raise Failed("no %r on standard error\n%s" % (line, shown))
                check_counts(stdout + stderr, counts)
        except Failed as failure:
            print("FAILED %s: %s" % (scenario, failure))
            return 1
        finally:
            os.chdir("/")
    print("passed %s" % scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
