// Chunk-format throughput: varint decoding, catalog save/load, lookups.
#include <benchmark/benchmark.h>

#include <random>

#include "database/Catalog.h"
#include "database/StreamUtils.h"

using namespace kestrel;

namespace {

// Twenty stored fields: fourteen integers, four strings, a byte and a word list.
class TBenchRecord : public TCatalogItem {
public:
  // Initialize is called here because Fields resolves to this class's table by now; inside the
  // TCatalogItem constructor it would not.
  explicit TBenchRecord(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override {
    // Built on the first call and shared by all records. The list's block names ListCount as its
    // count, and the count stands before the list.
    static const TCatalogFields fields{
        field::String<&TBenchRecord::Name>(1),      field::String<&TBenchRecord::S2>(2),
        field::String<&TBenchRecord::S3>(3),        field::String<&TBenchRecord::S4>(4),
        field::Int<&TBenchRecord::I0>(5),         field::Int<&TBenchRecord::I1>(6),
        field::Int<&TBenchRecord::I2>(7),           field::Int<&TBenchRecord::I3>(8),
        field::Int<&TBenchRecord::I4>(9),           field::Int<&TBenchRecord::I5>(10),
        field::Int<&TBenchRecord::I6>(11),          field::Int<&TBenchRecord::I7>(12),
        field::Int<&TBenchRecord::I8>(13),          field::Int<&TBenchRecord::I9>(14),
        field::Int<&TBenchRecord::I10>(15),         field::Int<&TBenchRecord::I11>(16),
        field::Int<&TBenchRecord::I12>(17),         field::Byte<&TBenchRecord::Flag>(18),
        field::Int<&TBenchRecord::ListCount>(19),   field::Block<&TBenchRecord::List, &TBenchRecord::ListCount>(20),
    };
    return fields;
  }
  std::string S2, S3, S4;
  // Fill never sets I0, so it stays 0 in every record, while I1 to I12 get other values.
  int32_t I0 = 0;
  int32_t I1 = 0, I2 = 0, I3 = 0, I4 = 0, I5 = 0, I6 = 0, I7 = 0, I8 = 0, I9 = 0, I10 = 0, I11 = 0, I12 = 0;
  uint8_t Flag = 0;
  int32_t ListCount = 0;
  std::vector<uint16_t> List;
};

// Creates ids step, 2 * step and so on up to count * step: 5000 records with step 7 end at id
// 35000. The fixed seed makes the contents the same in every run.
void Fill(TCatalogOf<TBenchRecord>& catalog, int count, int step) {
  std::mt19937 random(7);
  for (int i = 1; i <= count; ++i) {
    auto* r = catalog.GetOrCreate(i * step);
    r->Name = "Record name ";
    r->Name += std::to_string(i);
    r->S2 = "A description of some length for the record";
    r->S3.assign(1, 'x');
    r->S4 = "Battle graphic";
    // Values run from 1 to 5000, so none of the twelve is 0.
    for (int32_t* v : {&r->I1, &r->I2, &r->I3, &r->I4, &r->I5, &r->I6, &r->I7, &r->I8, &r->I9, &r->I10, &r->I11, &r->I12})
      *v = static_cast<int32_t>(random() % 5000) + 1;
    r->Flag = 1;
    // Has to match the length of List, which is 20 words.
    r->ListCount = 20;
    r->List.assign(20, 3);
  }
}

void BM_ReadVarInt(benchmark::State& state) {
  TMemoryStream data;
  std::mt19937 random(1);
  // The random shift of 0 to 31 bits spreads the values from 0 or 1 up to full 32-bit numbers, so
  // short and long encodings are mixed.
  for (int i = 0; i < 100000; ++i) WriteVarInt(data, random() >> (random() % 32), false);
  const auto bytes = data.Bytes();
  for (auto _ : state) {
    // A new stream in each iteration starts again at the first byte.
    TSpanStream s(bytes);
    int64_t sum = 0;
    for (int i = 0; i < 100000; ++i) sum += ReadVarInt(s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadVarInt);

void BM_CatalogSave(benchmark::State& state) {
  TCatalogOf<TBenchRecord> catalog;
  Fill(catalog, 5000, 1);
  for (auto _ : state) {
    // A fresh stream each time, so the growth of its memory is part of the measured save.
    TMemoryStream s;
    catalog.SaveToStream(s);
    benchmark::DoNotOptimize(s.Bytes().data());
  }
}
BENCHMARK(BM_CatalogSave)->Unit(benchmark::kMillisecond);

void BM_CatalogLoad(benchmark::State& state) {
  TCatalogOf<TBenchRecord> catalog;
  Fill(catalog, 5000, 1);
  TMemoryStream s;
  catalog.SaveToStream(s);
  state.counters["bytes"] = static_cast<double>(s.Size());
  // Kept across iterations, so every load after the first goes into a catalog that already holds
  // the records.
  TCatalogOf<TBenchRecord> loaded;
  for (auto _ : state) {
    // Saving and each load leave the position behind the data, so it is rewound before every load.
    s.SetPosition(0);
    loaded.LoadFromStream(s);
  }
}
BENCHMARK(BM_CatalogLoad)->Unit(benchmark::kMillisecond);

void BM_CatalogFind(benchmark::State& state) {
  const int step = static_cast<int>(state.range(0));  // 1 dense, 7 sparse
  TCatalogOf<TBenchRecord> catalog;
  Fill(catalog, 5000, step);
  std::mt19937 random(3);
  std::vector<int32_t> ids(4096);
  // Ids are drawn from 1 to 5000 * step. With step 1 every lookup finds a record; with step 7
  // about one in seven does: 14 exists, 15 does not.
  for (auto& id : ids) id = static_cast<int32_t>(random() % (5000 * step)) + 1;
  size_t i = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: after 4095 comes 0 again. Drawing the
    // ids beforehand keeps the generator out of the timing.
    benchmark::DoNotOptimize(catalog.Find(ids[i++ & 4095]));
  }
}
BENCHMARK(BM_CatalogFind)->Arg(1)->Arg(7);

}  // namespace
