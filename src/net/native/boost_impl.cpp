// Asio and Beast compiled once, for every target that links wabah_boost. Everything else
// includes their headers with BOOST_*_SEPARATE_COMPILATION defined and links against this.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
