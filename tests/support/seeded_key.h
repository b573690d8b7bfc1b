// A league key pair made from a fixed seed, so that a test's signatures are
// the same on every run.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <iterator>

#include "dalvset/league_record.h"

namespace testing_support {

inline league::KeyPair key_from_seed(unsigned char fill) {
  unsigned char seed[crypto_sign_SEEDBYTES];
  std::fill(std::begin(seed), std::end(seed), fill);
  league::KeyPair k;
  k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
  k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  EXPECT_GE(sodium_init(), 0);
  crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                           reinterpret_cast<unsigned char*>(k.secret_key.data()), seed);
  return k;
}

}  // namespace testing_support
