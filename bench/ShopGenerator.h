#pragma once
// Fills empty stores with a made-up shop of a given size. The same sizes give
// the same rows on every machine and every run (a seeded generator of our
// own, no library distribution), so figures taken on two machines compare.
// Lines are archived in time order, several per order, over five years; firms,
// parts and prices come from a catalogue, as a real shop's lines repeat them.
class Connection;

struct ShopSize {
    int clients = 100000;
    int cars = 200000;
    int archiveLines = 1000000;
    // Every archive line its own moment and its own part number, as in a
    // shop whose lines repeat little: what a snapshot can share least.
    bool distinctLines = false;
};

namespace ShopGenerator {
// Writes the shop into `shop` (customer, orderAll) and its cars into `cars`;
// both are open and their tables empty. Throws DatabaseError.
void fill(const Connection& shop, const Connection& cars, const ShopSize& size);
// Adds `lines` current order lines spread over a few clients.
void addCurrentOrder(const Connection& shop, int lines, int clients);
}
