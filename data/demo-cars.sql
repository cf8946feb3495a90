-- Demo data of the car store: loaded once into an empty store.
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Лада Веста', 'XTAGFK330JY123456', '21129', 'МКПП', 1);
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Kia Rio', 'Z94CB41AAGR123457', 'G4FC', 'АКПП', 1);
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Toyota Camry', 'JTNBF3HK003123458', '2AR-FE', 'АКПП', 2);
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Renault Logan', 'X7L4SRAV456123459', 'K7M', 'МКПП', 3);
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Skoda Octavia', 'TMBJJ7NE8J0123460', 'CJZA', 'DSG', 4);
INSERT INTO kolvaturParadox (Model, Vin, DVS, KPP, IdCust) VALUES ('Volkswagen Polo', 'XW8ZZZ61ZKG123461', 'CWVA', 'МКПП', 5);
