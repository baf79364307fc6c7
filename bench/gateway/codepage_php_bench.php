<?php
// The PHP gateway's conversions of the wire's code page (kelvo_to_wire,
// kelvo_from_wire) on texts of 20 to 30 MB: an answer of mixed ASCII and
// Chinese (the shape of bench_gateway's), Chinese text, text of four-byte
// codes (Hangul, Arabic, emoji, CJK Extension B), and the same Chinese
// text with one private-use character that the platform's converter maps
// otherwise. Prints the best CPU time of five runs of each direction and
// checks that every text reads back as written.
//   php bench/gateway/codepage_php_bench.php build/Script/kelvo_mysql.php

ob_start();
include $argv[1];   // its request handling answers this command line once
while (ob_get_level() > 0) {
    ob_end_clean();
}
restore_error_handler();

function cpu_seconds() {
    $r = getrusage();
    return $r['ru_utime.tv_sec'] + $r['ru_utime.tv_usec'] / 1e6 + $r['ru_stime.tv_sec'] + $r['ru_stime.tv_usec'] / 1e6;
}

$row = '<RowValue><~0_>12345</~0_><~1_>C-12345-X</~1_><~2_>客户名称 12345 有限公司</~2_><~3_>123457.25</~3_>'
    . '<~4_>2024-02-29 23:59:59</~4_><~5_>Remark text of row 12345, <b>some</b> longer words to fill the line up to '
    . 'a realistic size for a memo column of a customer table; 12345</~5_><~6_>True</~6_></RowValue>';
$chinese = str_repeat('中文数据表格的内容，包括各种常用汉字：问题、页面、需要、高度。', 200000);
$texts = array(
    'answer' => str_repeat($row, 65535),
    'Chinese' => $chinese,
    'four-byte' => str_repeat('한국어 텍스트 مرحبا بالعالم 😀🎉 𠀀𪚥 Ärzte ', 200000),
    'Chinese + U+E816' => "\u{E816}" . $chinese,
);
printf("\n%-18s %8s %12s %12s\n", 'text', 'MB', 'to wire', 'from wire');
foreach ($texts as $name => $s) {
    $to = $from = INF;
    for ($i = 0; $i < 5; $i++) {
        $t = cpu_seconds();
        $g = kelvo_to_wire($s);
        $to = min($to, cpu_seconds() - $t);
        $t = cpu_seconds();
        $u = kelvo_from_wire($g);
        $from = min($from, cpu_seconds() - $t);
    }
    printf("%-18s %8.1f %9.0f ms %9.0f ms%s\n", $name, strlen($s) / 1e6, $to * 1e3, $from * 1e3,
        $u === $s ? '' : '  READ BACK WRONG');
}
