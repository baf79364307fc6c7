-- The demo database that `./kelvo.sh run` loads: a small shop with Chinese
-- and English data, keys, indexes, foreign keys, a view, a procedure and a
-- trigger.
CREATE DATABASE kelvo_demo CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE kelvo_demo;

CREATE TABLE customers (
    id INT NOT NULL AUTO_INCREMENT,
    name VARCHAR(60) NOT NULL COMMENT '客户名称',
    city VARCHAR(40) NULL,
    email VARCHAR(80) NULL,
    joined DATE NOT NULL,
    PRIMARY KEY (id),
    UNIQUE KEY uq_customers_email (email),
    KEY ix_customers_city (city)
) ENGINE=InnoDB COMMENT='客户 / customers';

CREATE TABLE products (
    id INT NOT NULL AUTO_INCREMENT,
    code CHAR(8) NOT NULL,
    title VARCHAR(80) NOT NULL,
    price DECIMAL(10,2) NOT NULL,
    stock INT UNSIGNED NOT NULL DEFAULT 0,
    note TEXT NULL,
    PRIMARY KEY (id),
    UNIQUE KEY uq_products_code (code)
) ENGINE=InnoDB COMMENT='商品 / products';

CREATE TABLE orders (
    id INT NOT NULL AUTO_INCREMENT,
    customer_id INT NOT NULL,
    ordered DATETIME NOT NULL,
    status ENUM('new','paid','shipped','cancelled') NOT NULL DEFAULT 'new',
    total DECIMAL(12,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (id),
    KEY ix_orders_customer (customer_id, ordered),
    CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
) ENGINE=InnoDB COMMENT='订单 / orders';

CREATE TABLE order_items (
    order_id INT NOT NULL,
    line SMALLINT NOT NULL,
    product_id INT NOT NULL,
    qty INT NOT NULL,
    price DECIMAL(10,2) NOT NULL,
    PRIMARY KEY (order_id, line),
    KEY ix_items_product (product_id),
    CONSTRAINT fk_items_order FOREIGN KEY (order_id) REFERENCES orders (id) ON DELETE CASCADE,
    CONSTRAINT fk_items_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE=InnoDB COMMENT='订单明细 / order lines';

CREATE TABLE stock_log (
    id INT NOT NULL AUTO_INCREMENT,
    product_id INT NOT NULL,
    change_qty INT NOT NULL,
    logged TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (id)
) ENGINE=InnoDB COMMENT='库存变动 / stock changes';

INSERT INTO customers (name, city, email, joined) VALUES
    ('张伟', '北京', 'zhang.wei@example.cn', '2021-03-14'),
    ('李娜', '上海', 'li.na@example.cn', '2021-07-02'),
    ('王芳', '广州', NULL, '2022-01-20'),
    ('Alice Smith', 'London', 'alice@example.com', '2022-05-11'),
    ('Bob O''Brien', 'Dublin', 'bob@example.ie', '2023-02-28'),
    ('陈静 (Chen Jing)', '深圳', 'chen.jing@example.cn', '2023-09-09');

INSERT INTO products (code, title, price, stock, note) VALUES
    ('TEA-0001', '西湖龙井 Longjing tea 250g', 168.00, 40, '明前茶'),
    ('TEA-0002', 'Earl Grey 100g', 45.50, 120, NULL),
    ('CUP-0001', '青花瓷茶杯 Blue-and-white cup', 88.00, 25, 'Jingdezhen'),
    ('POT-0001', '紫砂壶 Yixing teapot', 520.00, 6, 'hand made, "one of a kind"'),
    ('SET-0001', 'Gift set: tea + cup', 239.90, 15, 'Tab	and
new line inside');

INSERT INTO orders (customer_id, ordered, status, total) VALUES
    (1, '2024-01-05 10:12:00', 'shipped', 336.00),
    (2, '2024-01-06 16:40:00', 'paid', 88.00),
    (4, '2024-02-11 09:05:30', 'new', 91.00),
    (6, '2024-02-14 20:00:00', 'cancelled', 520.00);

INSERT INTO order_items (order_id, line, product_id, qty, price) VALUES
    (1, 1, 1, 2, 168.00),
    (2, 1, 3, 1, 88.00),
    (3, 1, 2, 2, 45.50),
    (4, 1, 4, 1, 520.00);

CREATE VIEW v_order_totals AS
    SELECT o.id AS order_id, c.name AS customer, o.ordered, o.status,
           SUM(i.qty * i.price) AS lines_total
    FROM orders o
    JOIN customers c ON c.id = o.customer_id
    JOIN order_items i ON i.order_id = o.id
    GROUP BY o.id, c.name, o.ordered, o.status;

DELIMITER //
CREATE TRIGGER trg_items_stock AFTER INSERT ON order_items
FOR EACH ROW
BEGIN
    UPDATE products SET stock = stock - NEW.qty WHERE id = NEW.product_id;
    INSERT INTO stock_log (product_id, change_qty) VALUES (NEW.product_id, -NEW.qty);
END//

CREATE PROCEDURE customer_orders(IN p_customer INT)
BEGIN
    SELECT o.id, o.ordered, o.status, o.total
    FROM orders o
    WHERE o.customer_id = p_customer
    ORDER BY o.ordered;
END//
DELIMITER ;
