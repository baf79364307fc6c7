<?php
// The PHP gateway's code page against the browser's, byte for byte, over
// every Unicode scalar value in both directions and over lost characters:
//   php codepage_sweep.php GATEWAY.php DIR
// DIR holds what codepage_sweep (tests/tools) wrote. Exits 1 on a
// difference, naming the first character that differs.

ob_start();
include $argv[1];   // its request handling answers this command line once
while (ob_get_level() > 0) {
    ob_end_clean();
}
restore_error_handler();
$dir = $argv[2];
$read = function ($name) use ($dir) {
    $b = file_get_contents($dir . '/' . $name);
    if ($b === false) {
        fwrite(STDERR, "cannot read $dir/$name\n");
        exit(2);
    }
    return $b;
};

/** Where two byte strings first differ, with some bytes around it. */
function first_difference($got, $want) {
    $n = min(strlen($got), strlen($want));
    for ($i = 0; $i < $n && $got[$i] === $want[$i]; $i++) {
    }
    $from = max(0, $i - 8);
    return sprintf("at byte %d (of %d, want %d): got %s, want %s", $i, strlen($got), strlen($want),
        bin2hex(substr($got, $from, 24)), bin2hex(substr($want, $from, 24)));
}

$failed = 0;
$check = function ($what, $got, $want) use (&$failed) {
    if ($got === $want) {
        echo "ok: $what\n";
        return;
    }
    echo "FAIL: $what " . first_difference($got, $want) . "\n";
    $failed++;
};
$utf8 = $read('scalars.utf8');
$gb = $read('scalars.gb18030');
$check('every scalar value to the wire', kelvo_to_wire($utf8), $gb);
$check('every scalar value from the wire', kelvo_from_wire($gb), $utf8);
$check('lost characters to the wire', kelvo_to_wire($read('lost.utf8')), $read('lost.gb18030'));
$check('bytes that are no character from the wire', kelvo_from_wire($read('badwire.gb18030')), $read('badwire.utf8'));
// Answers are converted in pieces: most pieces then take the quick way, a
// few the way around the characters the platform's converter maps
// otherwise; the bytes are the same.
$wire = '';
$back = '';
foreach (preg_split('/(.{997})/su', $utf8, -1, PREG_SPLIT_DELIM_CAPTURE | PREG_SPLIT_NO_EMPTY) as $piece) {
    $bytes = kelvo_to_wire($piece);
    $wire .= $bytes;
    $back .= kelvo_from_wire($bytes);
}
$check('every scalar value to the wire, in pieces', $wire, $gb);
$check('every scalar value from the wire, in pieces', $back, $utf8);
// A long valid text with one lost byte at its end.
$long = str_repeat("中文 text ", 400000) . "\xFF";
$check('a long text with a lost byte at the end', kelvo_to_wire($long),
    str_repeat("\xD6\xD0\xCE\xC4 text ", 400000) . "\x84\x31\xA4\x37");
exit($failed ? 1 : 0);
