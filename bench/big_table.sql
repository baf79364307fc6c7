-- The benchmark table of the gateway benchmarks: ROWS rows x 8 columns of
-- mixed types, Chinese text included. The scripts put the row count in
-- place of @ROWS@.
CREATE TABLE big (
  id INT PRIMARY KEY, qty INT NOT NULL, total BIGINT, price DECIMAL(12,2),
  code VARCHAR(30), name VARCHAR(40), born DATE, changed DATETIME
) ENGINE=InnoDB;
INSERT INTO big
SELECT seq, seq % 1000, seq * 7919, seq / 7, CONCAT('C-', LPAD(seq, 8, '0')),
       CONCAT(ELT(1 + seq % 4, '北京', 'Shanghai', '广州市', 'Shenzhen'), ' ', seq),
       DATE('2000-01-01') + INTERVAL (seq % 9000) DAY,
       TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq MINUTE
FROM seq_1_to_@ROWS@;
