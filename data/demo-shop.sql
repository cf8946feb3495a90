-- Demo data of the shop database: loaded once into an empty database.
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Иван', 'Петров', '89161234567', '84951234567');
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Сергей', 'Смирнов', '89261112233', NULL);
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Ольга', 'Кузнецова', '89037654321', '84997654321');
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Андрей', 'Волков', '89175550011', NULL);
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Мария', 'Соколова', '89269990088', NULL);
INSERT INTO customer (Name, Lmane, Phone, Phone2) VALUES ('Дмитрий', 'О''Коннор', '89051237788', NULL);
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (1, 'Bosch', '0986452041', 'Фильтр масляный', 1, 450, '2026-12-07 10:15:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (1, 'Mann', 'C25114', 'Фильтр воздушный', 1, 890, '2026-12-07 10:16:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (1, 'Castrol', '15665F', 'Масло 5W-30, 4 л', 1, 3200, '2026-12-07 10:17:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (2, 'Brembo', 'P85020', 'Колодки тормозные передние', 1, 2900, '2026-12-09 15:40:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (2, 'NGK', 'BKR6E', 'Свеча зажигания', 4, 310, '2026-12-09 15:41:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (3, 'Sachs', '313410', 'Амортизатор задний', 2, 4100, '2026-12-11 11:05:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (3, 'Gates', 'K015603XS', 'Комплект ГРМ', 1, 7600, '2026-12-11 11:06:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (4, 'Varta', '560408054', 'Аккумулятор 60 А·ч', 1, 6900, '2026-12-14 09:30:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (1, 'Denso', 'DCP50072', 'Фильтр салона', 1, 780, '2026-12-15 17:20:00');
INSERT INTO orderAll (idcust, Firm, number, description, Kol, cena, Date) VALUES (5, 'Bosch', '3397118908', 'Щётки стеклоочистителя', 2, 1250, '2026-12-15 17:45:00');
INSERT INTO orderNow (idcust, Firm, number, description, Kol, cena) VALUES (2, 'Febi', '21650', 'Тормозная жидкость DOT4, 1 л', 1, 520);
INSERT INTO IP (Firm, Address, Phone, Inn, Master) VALUES ('ИП Колватур, автозапчасти', 'г. Москва, ул. Моторная, д. 7', '+7 495 000-00-00', '770000000000', 'Колватуров А. В.');
