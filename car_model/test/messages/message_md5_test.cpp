/*
 * Pins the wire identity of the car state message and the reset service: type names, MD5 sums and
 * field definitions. ROS compares these sums when nodes connect, so a changed, renamed or
 * reordered field would cut off nodes built with the earlier definition, and fails here first.
 */
#include <string>

#include <gtest/gtest.h>

#include <car_model/car_state.h>
#include <car_model/simulator_reset.h>

namespace
{

TEST(CarModelMessages, CarStateTypeAndSum)
{
  using ros::message_traits::DataType;
  using ros::message_traits::Definition;
  using ros::message_traits::MD5Sum;
  EXPECT_STREQ(MD5Sum<car_model::car_state>::value(), "780f17b72da01c222ce632c4a13efd9e");
  EXPECT_STREQ(DataType<car_model::car_state>::value(), "car_model/car_state");
  // Six float64 fields in this order, nothing else.
  EXPECT_EQ(std::string(Definition<car_model::car_state>::value()),
            "float64 x\nfloat64 y\nfloat64 v_x\nfloat64 v_y\nfloat64 phi\nfloat64 r\n");
  car_model::car_state s;
  // Float64 fields are serialized without padding or a length prefix, so six of them take 48
  // bytes.
  EXPECT_EQ(ros::serialization::serializationLength(s), 6u * 8u);
}

TEST(CarModelMessages, SimulatorResetTypeAndSums)
{
  using car_model::simulator_reset;
  // Request and response both carry the sum of the whole service, hence one value for all three.
  const char* sum = "b71344c0ba01936756dc45bcd89ef437";
  EXPECT_STREQ(ros::service_traits::md5sum<simulator_reset>(), sum);
  EXPECT_STREQ(ros::service_traits::md5sum<simulator_reset::Request>(), sum);
  EXPECT_STREQ(ros::service_traits::md5sum<simulator_reset::Response>(), sum);
  EXPECT_STREQ(ros::service_traits::datatype<simulator_reset>(), "car_model/simulator_reset");
  EXPECT_EQ(std::string(ros::message_traits::Definition<simulator_reset::Request>::value()),
            "float64 x\nfloat64 y\nfloat64 yaw\n");
  EXPECT_EQ(std::string(ros::message_traits::Definition<simulator_reset::Response>::value()), "\n");
}

}  // namespace
